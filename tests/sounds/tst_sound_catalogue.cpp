/*
 * Checks the program's sounds in two data-driven passes. The first looks sounds up by name and
 * expects the search and the loading to agree on whether a resource exists. The second takes
 * catalogue entries by index, loads each through its display name, parses the wave data and
 * converts it to mono floats, so that format, length and loudness are measured on the resource
 * itself. QtTest runs a test once for each row of its _data function, so replacing a sound means
 * updating its row as well.
 */
#include "TempHome.h"
#include "sounds/SoundCatalogue.h"
#include "sounds/WaveData.h"

#include <QtTest>

using namespace quorvel;

class TestSoundCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void findsResourceWhateverTheCase_data();
    void findsResourceWhateverTheCase();
    void everySoundHasItsFormat_data();
    void everySoundHasItsFormat();
};

void TestSoundCatalogue::findsResourceWhateverTheCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource"); // file name expected, empty = none

    QTest::newRow("display name") << "Alert"
                                  << "ALERT.wav";
    QTest::newRow("mixed case finds upper") << "SubDive"
                                            << "SUBDIVE.wav";
    QTest::newRow("lower case") << "doorbell"
                                << "DOORBELL.wav";
    QTest::newRow("resource name") << "WHOOPY"
                                   << "WHOOPY.wav";
    QTest::newRow("crowd") << "cRoWd"
                           << "CROWD.wav";
    QTest::newRow("buzzer") << "Buzzer"
                            << "BUZZER.wav";
    QTest::newRow("empty name") << ""
                                << "";
    // From here on the names must find nothing: only case may differ, so an added extension or a
    // trailing space is a miss and is not trimmed away.
    QTest::newRow("unknown name") << "Siren"
                                  << "";
    QTest::newRow("file name is not the name") << "ALERT.wav"
                                               << "";
    QTest::newRow("part of a name") << "Alert "
                                    << "";
}

void TestSoundCatalogue::findsResourceWhateverTheCase()
{
    QFETCH(QString, name);
    QFETCH(QString, resource);

    const QString path = findWaveResource(name);
    // A miss gives an empty path, whose file name is empty too, so one comparison serves both
    // kinds of row.
    QCOMPARE(QFileInfo(path).fileName(), resource);
    QCOMPARE(loadWaveResource(name).isEmpty(), resource.isEmpty());
}

void TestSoundCatalogue::everySoundHasItsFormat_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("bits");
    // Lengths are rounded to two decimals, which is why the test allows 0.005 either way.
    QTest::addColumn<double>("seconds");

    QTest::newRow("0") << 0 << "Alert" << 8000 << 16 << 1.92;
    QTest::newRow("1") << 1 << "Buzzer" << 11025 << 8 << 1.09;
    QTest::newRow("2") << 2 << "Crowd" << 22050 << 8 << 7.14;
    QTest::newRow("3") << 3 << "Doorbell" << 8000 << 16 << 1.08;
    QTest::newRow("4") << 4 << "SubDive" << 8000 << 16 << 3.04;
    QTest::newRow("5") << 5 << "Whoopy" << 8000 << 16 << 1.46;
}

void TestSoundCatalogue::everySoundHasItsFormat()
{
    QFETCH(int, index);
    QFETCH(QString, displayName);
    QFETCH(int, sampleRate);
    QFETCH(int, bits);
    QFETCH(double, seconds);

    // The count is checked first because at() needs an index inside the list; it also makes a
    // seventh sound fail here until it gets a row.
    QCOMPARE(soundCatalogue().size(), 6);
    const SoundEntry& entry = soundCatalogue().at(index);
    QCOMPARE(entry.displayName, displayName);
    // The resource name is the display name in capitals, as in SubDive and SUBDIVE.
    QCOMPARE(entry.resourceName, displayName.toUpper());

    // Found by its display name, as the picker plays it.
    const auto sound = parseWave(loadWaveResource(entry.displayName));
    QVERIFY(sound);
    QCOMPARE(sound->channels, 1);
    QCOMPARE(sound->sampleRate, sampleRate);
    QCOMPARE(sound->bitsPerSample, bits);
    // Frames divided by rate give seconds: 15360 frames at 8000 Hz are 1.92, and the tolerance
    // there amounts to 40 frames.
    QVERIFY(qAbs(double(sound->frameCount()) / sampleRate - seconds) < 0.005);

    // Not silence: the samples swing well away from the centre.
    const auto mono = convertPcm(*sound, {sampleRate, 1, SampleEncoding::Float});
    // The converted bytes are read as floats, so the loop bound divides the byte size by
    // sizeof(float): 32000 bytes are 8000 samples.
    const auto* values = reinterpret_cast<const float*>(mono.constData());
    float peak = 0;
    for (qsizetype i = 0; i < mono.size() / qsizetype(sizeof(float)); ++i)
        peak = std::max(peak, std::abs(values[i]));
    // The measured peak is printed on failure, which tells an almost silent sound from an empty
    // one, whose peak stays 0.
    QVERIFY2(peak > 0.3f, qPrintable(QString::number(peak)));
}

QUORVEL_TEST_MAIN(TestSoundCatalogue)
#include "tst_sound_catalogue.moc"
