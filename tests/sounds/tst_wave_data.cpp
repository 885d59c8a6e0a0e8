/*
 * Checks parseWave and convertPcm on WAVE files and samples built byte by byte in memory, so the
 * tests read no sound file. The builders nest: sample bytes go into a chunk, chunks into a riff,
 * and the result into a row of a _data slot. Qt Test then runs the slot of the same name without
 * _data once for each row. Converted bytes are turned back into numbers by decoded before they are
 * compared, so a row can state its expected result as plain values.
 */
#include "TempHome.h"
#include "sounds/WaveData.h"

#include <QtEndian>
#include <QtTest>

using namespace quorvel;

namespace {

// Writes the bytes in little-endian order whatever the host's own order is, as RIFF wants it: 400
// becomes 90 01 00 00.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// With the default of -1 the header states the body's true size. An explicit size is written as
// given and the body is left unpadded, which lets a row promise more data than follows.
QByteArray chunk(const QByteArray& id, const QByteArray& body, qint64 declaredSize = -1)
{
    QByteArray out = id + u32(declaredSize < 0 ? quint32(body.size()) : quint32(declaredSize)) + body;
    // RIFF chunks start at even offsets. The pad byte is not counted in the size: "abc" is
    // declared as 3 bytes but takes up 4.
    if (body.size() % 2 && declaredSize < 0)
        out += '\0';
    return out;
}

QByteArray fmtChunk(int rate, int channels, int bits, int tag = 1)
{
    // Bytes per frame: 2 channels of 8 bits give 2, and at 11025 frames a second the byte rate is
    // 22050.
    const int blockAlign = channels * bits / 8;
    return chunk("fmt ", u16(quint16(tag)) + u16(quint16(channels)) + u32(quint32(rate))
                             + u32(quint32(rate * blockAlign)) + u16(quint16(blockAlign)) + u16(quint16(bits)));
}

QByteArray riff(const QByteArray& chunks, const QByteArray& form = "WAVE")
{
    // The size counts the 4 bytes of the form name and the chunks, but not "RIFF" or the size
    // field itself.
    return "RIFF" + u32(quint32(4 + chunks.size())) + form + chunks;
}

QByteArray int16Samples(std::initializer_list<int> values)
{
    QByteArray out;
    // The casts keep the two's complement bits of negative values: -500 is stored as 0C FE.
    for (int value : values)
        out += u16(quint16(qint16(value)));
    return out;
}

QByteArray uint8Samples(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out += char(quint8(value));
    return out;
}

// The converted samples as numbers, read in the target's encoding.
QList<double> decoded(const QByteArray& pcm, SampleEncoding encoding)
{
    QList<double> values;
    const char* at = pcm.constData();
    const int step = bytesPerSample(encoding);
    // Stops before an incomplete sample at the end, so the copies below never read past the
    // buffer.
    for (qsizetype i = 0; i + step <= pcm.size(); i += step) {
        switch (encoding) {
        case SampleEncoding::UInt8:
            // A plain char may be signed; without the cast 255 could come out as -1.
            values << double(quint8(at[i]));
            break;
        case SampleEncoding::Int16: {
            qint16 v;
            // Copied rather than cast, since the position may not be aligned for the type. The
            // value is read in the host's byte order.
            memcpy(&v, at + i, 2);
            values << v;
            break;
        }
        case SampleEncoding::Int32: {
            qint32 v;
            memcpy(&v, at + i, 4);
            values << v;
            break;
        }
        case SampleEncoding::Float: {
            float v;
            memcpy(&v, at + i, 4);
            values << double(v);
            break;
        }
        }
    }
    return values;
}

} // namespace

class TestWaveData : public QObject
{
    Q_OBJECT
private slots:
    void parsesWave_data();
    void parsesWave();
    void convertsSamples_data();
    void convertsSamples();
};

void TestWaveData::parsesWave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("frames");

    const QByteArray fourFrames = int16Samples({1, 2, 3, 4});
    QTest::newRow("16-bit mono") << riff(fmtChunk(8000, 1, 16) + chunk("data", fourFrames)) << true << 8000 << 1 << 16
                                 << 4;
    QTest::newRow("8-bit stereo") << riff(fmtChunk(11025, 2, 8) + chunk("data", uint8Samples({1, 2, 3, 4, 5, 6})))
                                  << true << 11025 << 2 << 8 << 3;
    // The 3-byte LIST chunk is followed by a pad byte. A reader that steps 3 bytes instead of 4
    // misses "fmt ".
    QTest::newRow("other chunks, odd length, skipped") << riff(
        chunk("LIST", "abc") + fmtChunk(22050, 1, 8) + chunk("fact", u32(5)) + chunk("data", uint8Samples({9, 9})))
                                                       << true << 22050 << 1 << 8 << 2;
    // The header promises 400 bytes but 9 follow: 8 of them make four 2-byte frames, and the odd
    // last byte must be dropped.
    QTest::newRow("data cut short keeps whole frames")
        << riff(fmtChunk(8000, 1, 16) + chunk("data", fourFrames + "\x01", 400)) << true << 8000 << 1 << 16 << 4;
    QTest::newRow("not RIFF") << QByteArray("RIFX") + riff(fmtChunk(8000, 1, 16)).mid(4) << false << 0 << 0 << 0 << 0;
    QTest::newRow("RIFF but not WAVE") << riff(fmtChunk(8000, 1, 16) + chunk("data", fourFrames), "AVI ") << false << 0
                                       << 0 << 0 << 0;
    // Format tag 2 instead of 1, the tag of plain PCM, with all else valid.
    QTest::newRow("compressed") << riff(fmtChunk(8000, 1, 16, 2) + chunk("data", fourFrames)) << false << 0 << 0 << 0
                                << 0;
    QTest::newRow("12-bit samples") << riff(fmtChunk(8000, 1, 12) + chunk("data", fourFrames)) << false << 0 << 0 << 0
                                    << 0;
    QTest::newRow("no data chunk") << riff(fmtChunk(8000, 1, 16)) << false << 0 << 0 << 0 << 0;
    QTest::newRow("data before format") << riff(chunk("data", fourFrames) + fmtChunk(8000, 1, 16)) << false << 0 << 0
                                        << 0 << 0;
    QTest::newRow("empty data") << riff(fmtChunk(8000, 1, 16) + chunk("data", {})) << false << 0 << 0 << 0 << 0;
    QTest::newRow("no channels") << riff(fmtChunk(8000, 0, 16) + chunk("data", fourFrames)) << false << 0 << 0 << 0
                                 << 0;
    // The body has just the tag and the channel count, 4 bytes where the full one has 16.
    QTest::newRow("short format chunk") << riff(chunk("fmt ", u16(1) + u16(1)) + chunk("data", fourFrames)) << false
                                        << 0 << 0 << 0 << 0;
    // The length is given because the text holds zero bytes, at the first of which it would
    // otherwise end.
    QTest::newRow("header only") << QByteArray("RIFF\x04\0\0\0WAVE", 12) << false << 0 << 0 << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0 << 0 << 0 << 0;
}

void TestWaveData::parsesWave()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, frames);

    const auto sound = parseWave(file);
    QCOMPARE(sound.has_value(), valid);
    // A refused file has no sound to look into; reading the empty optional would be undefined.
    if (!valid)
        return;
    QCOMPARE(sound->sampleRate, sampleRate);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(sound->bitsPerSample, bits);
    QCOMPARE(sound->frameCount(), frames);
    // Three stereo frames of 8 bits make 3 * 2 * 8 / 8 = 6 bytes.
    QCOMPARE(sound->samples.size(), qsizetype(frames) * channels * bits / 8);
}

void TestWaveData::convertsSamples_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<int>("targetRate");
    QTest::addColumn<int>("targetChannels");
    QTest::addColumn<int>("targetEncoding");
    QTest::addColumn<QList<double>>("expected");

    const int int16 = int(SampleEncoding::Int16);
    // The middle, 128, becomes silence: (255 - 128) / 128 * 32767 is about 32511, and 0 gives
    // -32767.
    QTest::newRow("unsigned 8-bit to signed 16-bit")
        << 8 << 1 << 8000 << uint8Samples({128, 255, 0}) << 8000 << 1 << int16 << QList<double>{0, 32511, -32767};
    // Half of full scale gives 128 + 0.5 * 127 = 191.5, rounded to 192.
    QTest::newRow("16-bit to unsigned 8-bit") << 16 << 1 << 8000 << int16Samples({0, -32768, 16384}) << 8000 << 1
                                              << int(SampleEncoding::UInt8) << QList<double>{128, 1, 192};
    QTest::newRow("stereo mixed to mono") << 16 << 2 << 8000 << int16Samples({1000, 3000, -500, -1500}) << 8000 << 1
                                          << int16 << QList<double>{2000, -1000};
    QTest::newRow("mono copied to both channels") << 16 << 1 << 8000 << int16Samples({1000, -2000}) << 8000 << 2
                                                  << int16 << QList<double>{1000, 1000, -2000, -2000};
    // The four target frames fall on source positions 0, 0.5, 1 and 1.5. The second is halfway
    // between its neighbours; the last lies past the final frame and repeats it.
    QTest::newRow("twice the rate interpolates")
        << 16 << 1 << 8000 << int16Samples({0, 16384}) << 16000 << 1 << int16 << QList<double>{0, 8192, 16384, 16384};
    QTest::newRow("half the rate drops every other frame")
        << 16 << 1 << 16000 << int16Samples({100, 200, 300, 400}) << 8000 << 1 << int16 << QList<double>{100, 300};
    QTest::newRow("to float") << 16 << 1 << 8000 << int16Samples({16384, -32768}) << 8000 << 1
                              << int(SampleEncoding::Float) << QList<double>{0.5, -1.0};
    QTest::newRow("to 32-bit") << 16 << 1 << 8000 << int16Samples({16384}) << 8000 << 1 << int(SampleEncoding::Int32)
                               << QList<double>{1073741824};
    QTest::newRow("no target rate") << 16 << 1 << 8000 << int16Samples({1}) << 0 << 1 << int16 << QList<double>{};
    QTest::newRow("no samples") << 16 << 1 << 8000 << QByteArray() << 8000 << 1 << int16 << QList<double>{};
}

void TestWaveData::convertsSamples()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QByteArray, samples);
    QFETCH(int, targetRate);
    QFETCH(int, targetChannels);
    QFETCH(int, targetEncoding);
    QFETCH(QList<double>, expected);

    // The members are filled by position, in another order than the columns: rate, channels, bits,
    // samples.
    const PcmSound sound{rate, channels, bits, samples};
    const auto encoding = SampleEncoding(targetEncoding);
    const QList<double> actual = decoded(convertPcm(sound, {targetRate, targetChannels, encoding}), encoding);
    // Compared first because a failure leaves the slot here, before the loop could index past the
    // shorter list.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // One step of rounding is allowed for the small integers. A 16-bit step is 65536 in 32
        // bits, so 70000 is just over one such step.
        const double tolerance = encoding == SampleEncoding::Float   ? 1e-4
                                 : encoding == SampleEncoding::Int32 ? 70000
                                                                     : 1;
        QVERIFY2(qAbs(actual.at(i) - expected.at(i)) <= tolerance,
                 qPrintable(QStringLiteral("sample %1: %2, expected %3").arg(i).arg(actual.at(i)).arg(expected.at(i))));
    }
}

QUORVEL_TEST_MAIN(TestWaveData)
#include "tst_wave_data.moc"
