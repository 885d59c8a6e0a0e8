#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::service {

// The bytes of a file that holds a secret. A file that its group or others
// may read or change is refused, as is one larger than `cap`; `what` names
// the file in the error ("credentials file").
std::optional<QByteArray> readPrivateFile(const QString& path, const QString& what, qint64 cap, QString* error);

} // namespace quorvel::service
