/*
 * Holds the fixed list of sounds and finds their WAVE files among the resources by name.
 * loadWaveResource goes through findWaveResource, and an empty result stands for an empty name, an
 * unknown one and a file that does not open alike.
 */
#include "sounds/SoundCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel {

namespace {

// Where the build puts the WAVE files among the program's resources.
const QString kSoundFolder = QStringLiteral(":/sounds");

} // namespace

const QList<SoundEntry>& soundCatalogue()
{
    // The picker passes display names to the player, so each must equal its file's base name apart
    // from case. Stored choices are indexes: inserting or reordering entries would change what
    // they mean.
    static const QList<SoundEntry> catalogue = {
        {QStringLiteral("Alert"), QStringLiteral("ALERT")},
        {QStringLiteral("Buzzer"), QStringLiteral("BUZZER")},
        {QStringLiteral("Crowd"), QStringLiteral("CROWD")},
        {QStringLiteral("Doorbell"), QStringLiteral("DOORBELL")},
        {QStringLiteral("SubDive"), QStringLiteral("SUBDIVE")},
        {QStringLiteral("Whoopy"), QStringLiteral("WHOOPY")},
    };
    return catalogue;
}

QString findWaveResource(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Resource paths are case-sensitive, so walk the folder and compare.
    const QDir folder(kSoundFolder);
    const QStringList files = folder.entryList({QStringLiteral("*.wav")}, QDir::Files);
    for (const QString& file : files) {
        // Only the last suffix is dropped, so "a.b.wav" answers to "a.b"; the first match wins.
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(file);
    }
    return {};
}

QByteArray loadWaveResource(const QString& name)
{
    const QString path = findWaveResource(name);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace quorvel
