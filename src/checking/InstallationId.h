#pragma once

#include <QString>

namespace quorvel {

// The identifier of this installation sent with error reports: a
// 12-character generation token made on first use and kept in the settings
// store ("Software\Quorvel\Tallyhawk", value "installid"). Any thread.
QString installationId();

// The error report address for a service error code; both values are
// percent-encoded.
QString errorReportAddress(const QString& errorCode);

} // namespace quorvel
