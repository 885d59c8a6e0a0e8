/*
 * Defines the process-wide values; the data folder and edition host start out empty.
 */
#include "base/Globals.h"

namespace quorvel {

QString gbSavePath;
QString gbDomain;
QString gbTemplateFile = QStringLiteral("_mytmpf.dat");
QString gbAppTitle = QStringLiteral("Tallyhawk");
QString gbApplicationTitle = QStringLiteral("Tallyhawk");
std::atomic<bool> gbLogStatements{false};

} // namespace quorvel
