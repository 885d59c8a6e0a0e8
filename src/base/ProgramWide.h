#pragma once

#include <QString>
#include <atomic>

namespace quorvel {

// The values of this run that every part of the program reads. The texts are
// written on the UI thread during start-up, before any worker exists, and
// only read afterwards.
struct ProgramWideValues
{
    QString dataFolder; // ends in a separator
    QString editionHost; // host or host:port
    QString templateFile = QStringLiteral("_mytmpf.dat"); // results page template file name
    QString productTitle = QStringLiteral("Tallyhawk"); // product title used in message texts
    // The caption of the start-up error box, then the main window's final
    // caption. Kept here rather than as Qt's application display name, which
    // the window system would append to every caption.
    QString applicationTitle = QStringLiteral("Tallyhawk");
    // Statement logging of sqlSelect/sqlExec; read by workers too.
    std::atomic<bool> logStatements{false};
};

extern ProgramWideValues programWide;

} // namespace quorvel
