#pragma once

#include <QByteArray>
#include <optional>

namespace quorvel {

// The PCM samples of a WAVE file, as stored: 8-bit samples unsigned,
// 16-, 24- and 32-bit samples signed little-endian, channels interleaved.
struct PcmSound
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    QByteArray samples;

    int bytesPerFrame() const { return channels * (bitsPerSample / 8); }
    int frameCount() const;
};

// Reads a RIFF WAVE file holding integer PCM. Chunks other than "fmt " and
// "data" are skipped; a data chunk cut short keeps its whole frames.
// Anything else (not WAVE, compressed, no samples) gives nothing.
std::optional<PcmSound> parseWave(const QByteArray& file);

// How an output device wants its samples (native byte order).
enum class SampleEncoding { UInt8, Int16, Int32, Float };

struct PcmFormat
{
    int sampleRate = 0;
    int channels = 0;
    SampleEncoding encoding = SampleEncoding::Int16;
};

int bytesPerSample(SampleEncoding encoding);

// The sound in another format: resampled linearly, channels mixed down to
// mono and copied to every output channel. An empty sound or an invalid
// target gives an empty result.
QByteArray convertPcm(const PcmSound& sound, const PcmFormat& target);

} // namespace quorvel
