#pragma once

#include <QString>

namespace quorvel {

// The empty database the program carries, as a resource.
inline const QString kTemplateResource = QStringLiteral(":/maindb");

// Copies a resource into a file (replacing one that exists), byte for byte.
// Returns whether the file exists afterwards; on failure *error says why.
bool writeResourceToFile(const QString& path, const QString& resource, QString* error = nullptr);

} // namespace quorvel
