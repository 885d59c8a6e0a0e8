#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvel {

// One of the program's built-in alert sounds.
struct SoundEntry
{
    QString displayName; // shown in the picker, e.g. "SubDive"
    QString resourceName; // the WAVE resource, e.g. "SUBDIVE"
};

// The six sounds in picker order; the stored choice is an index into it.
const QList<SoundEntry>& soundCatalogue();

// The path of the built-in WAVE resource called name, compared without
// regard to case ("SubDive" finds "SUBDIVE"); empty when there is none.
QString findWaveResource(const QString& name);

// The whole WAVE file of that resource; empty when there is none.
QByteArray loadWaveResource(const QString& name);

} // namespace quorvel
