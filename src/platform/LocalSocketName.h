#pragma once

#include <QString>

namespace quorvel {

// The name of the local socket on which the copy of the program that uses
// `dataFolder` listens: "instance.socket" in that folder, beside its instance
// lock, where the path fits a socket address; else (and on Windows, whose
// pipes take no paths) a name made from the folder, in `runtimeFolder` on
// systems with socket files.
QString instanceSocketName(const QString& dataFolder, const QString& runtimeFolder);

// The same with the user's runtime folder.
QString instanceSocketName(const QString& dataFolder);

} // namespace quorvel
