/*
 * Plays one built-in sound at a time through the default audio output. play() loads and parses the
 * WAVE data, hands the samples over unchanged if the device takes their format and otherwise
 * converts them to the device's preferred one, then starts a sink that pulls from a buffer in
 * memory. The sink's state signal leads back to stop(), which frees both. The free functions reach
 * the one player through instance(), which gives null when there is no application object.
 */
#include "sounds/SoundPlayer.h"

#include "base/Logging.h"
#include "sounds/SoundCatalogue.h"
#include "sounds/WaveData.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSysInfo>

namespace quorvel {

namespace {

// The WAVE samples as they are, when an output can take them unchanged.
std::optional<QAudioFormat> storedFormatOf(const PcmSound& sound)
{
    QAudioFormat format;
    format.setSampleRate(sound.sampleRate);
    format.setChannelCount(sound.channels);
    // WAVE samples are little-endian while the output expects the host's byte order, so wider
    // samples pass unchanged only on a little-endian host; single bytes have no order. 24-bit
    // sound has no matching sample format here and is converted.
    const bool littleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (sound.bitsPerSample == 8)
        format.setSampleFormat(QAudioFormat::UInt8);
    else if (sound.bitsPerSample == 16 && littleEndianHost)
        format.setSampleFormat(QAudioFormat::Int16);
    else if (sound.bitsPerSample == 32 && littleEndianHost)
        format.setSampleFormat(QAudioFormat::Int32);
    else
        return std::nullopt;
    return format;
}

std::optional<SampleEncoding> encodingOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return SampleEncoding::UInt8;
    case QAudioFormat::Int16:
        return SampleEncoding::Int16;
    case QAudioFormat::Int32:
        return SampleEncoding::Int32;
    case QAudioFormat::Float:
        return SampleEncoding::Float;
    default:
        return std::nullopt;
    }
}

// Owns the one sound that plays at a time. Lives as a child of the
// application object so it goes before the audio backend does.
class WavePlayer : public QObject
{
public:
    using QObject::QObject;

    static WavePlayer* instance()
    {
        // QPointer turns null when the application object deletes its child, so a late call finds
        // no dangling player.
        static QPointer<WavePlayer> player;
        if (!player && QCoreApplication::instance())
            player = new WavePlayer(QCoreApplication::instance());
        return player;
    }

    void play(const QString& name)
    {
        const auto sound = parseWave(loadWaveResource(name));
        if (!sound) {
            logMessage(lcSounds, QStringLiteral("No playable sound named ") + name);
            return;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            logMessage(lcSounds, QStringLiteral("No audio output; sound not played"));
            return;
        }

        QAudioFormat format;
        QByteArray pcm;
        const auto stored = storedFormatOf(*sound);
        if (stored && device.isFormatSupported(*stored)) {
            format = *stored;
            pcm = sound->samples;
        } else {
            // For example, a 24-bit sound on a device preferring 48000 Hz stereo Float is
            // converted to exactly that.
            format = device.preferredFormat();
            const auto encoding = encodingOf(format.sampleFormat());
            if (!encoding) {
                logError(lcSounds, QStringLiteral("The audio output's format is not supported"));
                return;
            }
            pcm = convertPcm(*sound, {format.sampleRate(), format.channelCount(), *encoding});
        }

        // Comes only once the new samples are ready, so a name that cannot be played leaves the
        // current sound running.
        stop();
        m_buffer = new QBuffer(this);
        m_buffer->setData(pcm);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, format, this);
        // The sink goes idle when the buffer has run out; without this reaction it would stay, and
        // playing() would go on saying true.
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                stop();
        });
        m_sink->start(m_buffer);
        // start() may report a state change at once, and the handler then has already set m_sink
        // to null.
        if (m_sink && m_sink->error() != QAudio::NoError) {
            logError(lcSounds, QStringLiteral("The sound could not be started"));
            stop();
        }
    }

    void stop()
    {
        // May run inside the sink's own signal: let the event loop free it.
        if (m_sink) {
            // Disconnected first, because stopping the sink changes its state and would call this
            // method again from within.
            m_sink->disconnect(this);
            m_sink->stop();
            m_sink->deleteLater();
            m_sink = nullptr;
        }
        if (m_buffer) {
            m_buffer->deleteLater();
            m_buffer = nullptr;
        }
    }

    bool playing() const { return m_sink != nullptr; }

private:
    // Set together in play() and cleared together in stop(); a null sink means that nothing plays.
    // The buffer has to outlive the sink's reading from it.
    QAudioSink* m_sink = nullptr;
    QBuffer* m_buffer = nullptr;
};

} // namespace

void playWaveResource(const QString& name)
{
    if (WavePlayer* player = WavePlayer::instance())
        player->play(name);
}

void stopWaveSound()
{
    if (WavePlayer* player = WavePlayer::instance())
        player->stop();
}

bool isWaveSoundPlaying()
{
    const WavePlayer* player = WavePlayer::instance();
    return player && player->playing();
}

} // namespace quorvel
