/*
 * Reads uncompressed PCM out of WAVE files and converts it to the rate, channel count and sample
 * type an output wants. parseWave walks the chunks and returns a sound only if its format is
 * supported and it holds at least one whole frame. convertPcm decodes that sound to mono values
 * from -1 to 1, interpolates them at the new rate and encodes each into all target channels.
 * Stereo does not survive a conversion, even to a stereo target.
 */
#include "sounds/WaveData.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

constexpr quint16 kPcmFormatTag = 1;

quint32 readU32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}
quint16 readU16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

// One stored sample as a value from -1 to 1.
double decodeSample(const char* at, int bytes)
{
    switch (bytes) {
    case 1:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes 127/128.
        return (static_cast<unsigned char>(*at) - 128) / 128.0;
    case 2:
        return qFromLittleEndian<qint16>(at) / 32768.0;
    case 3: {
        const auto* b = reinterpret_cast<const unsigned char*>(at);
        qint32 value = b[0] | (b[1] << 8) | (b[2] << 16);
        // Extends the sign of a 24-bit value: the bytes FF FF FF read as 0xFFFFFF, and taking away
        // 0x1000000 leaves -1.
        if (value & 0x800000)
            value -= 0x1000000;
        return value / 8388608.0;
    }
    default:
        return qFromLittleEndian<qint32>(at) / 2147483648.0;
    }
}

// The sound mixed down to mono, one value per frame.
std::vector<double> monoFrames(const PcmSound& sound)
{
    const int sampleBytes = sound.bitsPerSample / 8;
    const int frames = sound.frameCount();
    std::vector<double> mono(static_cast<size_t>(frames));
    const char* data = sound.samples.constData();
    for (int frame = 0; frame < frames; ++frame) {
        double sum = 0;
        for (int channel = 0; channel < sound.channels; ++channel)
            sum += decodeSample(data + (frame * sound.channels + channel) * sampleBytes, sampleBytes);
        // The average, unlike the plain sum, cannot leave the range of a single channel.
        mono[static_cast<size_t>(frame)] = sum / sound.channels;
    }
    return mono;
}

void encodeSample(double value, SampleEncoding encoding, char* at)
{
    // The casts below rely on this range; 1.5 as Int16 would otherwise come to 49151, beyond
    // 32767.
    value = std::clamp(value, -1.0, 1.0);
    switch (encoding) {
    case SampleEncoding::UInt8: {
        // Maps -1 to 1, 0 to 128 and 1 to 255, so the scale is even on both sides of silence.
        const auto byte = static_cast<quint8>(std::lround(128 + value * 127));
        std::memcpy(at, &byte, 1);
        break;
    }
    case SampleEncoding::Int16: {
        const auto sample = static_cast<qint16>(std::lround(value * 32767));
        // Copied in the host's byte order, as the audio output expects, and without assuming that
        // the target address is aligned.
        std::memcpy(at, &sample, sizeof sample);
        break;
    }
    case SampleEncoding::Int32: {
        const auto sample = static_cast<qint32>(std::llround(value * 2147483647.0));
        std::memcpy(at, &sample, sizeof sample);
        break;
    }
    case SampleEncoding::Float: {
        const auto sample = static_cast<float>(value);
        std::memcpy(at, &sample, sizeof sample);
        break;
    }
    }
}

} // namespace

int PcmSound::frameCount() const
{
    const int frameBytes = bytesPerFrame();
    return frameBytes > 0 ? static_cast<int>(samples.size() / frameBytes) : 0;
}

std::optional<PcmSound> parseWave(const QByteArray& file)
{
    constexpr qsizetype kRiffHeader = 12;
    constexpr qsizetype kChunkHeader = 8;
    constexpr quint32 kFmtMinimum = 16;
    if (file.size() < kRiffHeader || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;

    PcmSound sound;
    bool haveFormat = false;
    qsizetype at = kRiffHeader;
    // Each pass moves on by at least the 8 bytes of a chunk header, so chunks of size 0 cannot
    // hold the loop.
    while (at + kChunkHeader <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = readU32(file.constData() + at + 4);
        const qsizetype body = at + kChunkHeader;
        // A chunk may claim more than the file holds; a cut-off data chunk then yields the samples
        // that are there.
        const qsizetype available = std::min<qsizetype>(size, file.size() - body);
        if (id == "fmt ") {
            if (available < kFmtMinimum || readU16(file.constData() + body) != kPcmFormatTag)
                return std::nullopt;
            sound.channels = readU16(file.constData() + body + 2);
            sound.sampleRate = static_cast<int>(readU32(file.constData() + body + 4));
            sound.bitsPerSample = readU16(file.constData() + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            // The format must come before the data; the other order is refused.
            if (!haveFormat)
                return std::nullopt;
            sound.samples = file.mid(body, available);
            // Only the first data chunk is taken, and whatever follows it is not read.
            break;
        }
        // Chunks are padded to an even length.
        at = body + static_cast<qsizetype>(size) + (size & 1);
    }

    const bool supportedWidth = sound.bitsPerSample == 8 || sound.bitsPerSample == 16 || sound.bitsPerSample == 24
                                || sound.bitsPerSample == 32;
    if (!haveFormat || !supportedWidth || sound.channels < 1 || sound.sampleRate < 1)
        return std::nullopt;
    // Drops an incomplete last frame: with 4 bytes to a frame, 10 bytes become 8. The width and
    // channel checks have to come first, since the frame size follows from them.
    sound.samples.truncate(static_cast<qsizetype>(sound.frameCount()) * sound.bytesPerFrame());
    if (sound.samples.isEmpty())
        return std::nullopt;
    return sound;
}

int bytesPerSample(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::UInt8:
        return 1;
    case SampleEncoding::Int16:
        return 2;
    case SampleEncoding::Int32:
    case SampleEncoding::Float:
        return 4;
    }
    return 0;
}

QByteArray convertPcm(const PcmSound& sound, const PcmFormat& target)
{
    // Keeps the divisions below from a zero rate and mono.size() - 1 from wrapping round on an
    // empty sound.
    if (sound.frameCount() == 0 || sound.sampleRate < 1 || target.sampleRate < 1 || target.channels < 1)
        return {};

    const std::vector<double> mono = monoFrames(sound);
    // Source frames per output frame: from 11025 to 44100 Hz it is 0.25, and 100 frames become
    // 400.
    const double step = static_cast<double>(sound.sampleRate) / target.sampleRate;
    const auto outFrames = static_cast<qsizetype>(
        std::ceil(static_cast<double>(mono.size()) * target.sampleRate / sound.sampleRate));
    const int sampleBytes = bytesPerSample(target.encoding);

    QByteArray out(outFrames * target.channels * sampleBytes, Qt::Uninitialized);
    char* write = out.data();
    for (qsizetype frame = 0; frame < outFrames; ++frame) {
        const double position = static_cast<double>(frame) * step;
        // With that step, output frame 6 lies at 1.5, halfway between source frames 1 and 2. Frame
        // 399 lies at 99.75, past the last source frame, so left and right are both 99 and the
        // last value is held.
        const auto left = std::min(static_cast<size_t>(position), mono.size() - 1);
        const size_t right = std::min(left + 1, mono.size() - 1);
        const double fraction = position - static_cast<double>(left);
        const double value = mono[left] + (mono[right] - mono[left]) * fraction;
        for (int channel = 0; channel < target.channels; ++channel) {
            encodeSample(value, target.encoding, write);
            write += sampleBytes;
        }
    }
    return out;
}

} // namespace quorvel
