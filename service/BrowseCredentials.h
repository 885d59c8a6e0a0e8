#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace quorvel::service {

// The application keys of the marketplace's developer program.
struct BrowseCredentials
{
    QString clientId;
    QString clientSecret;
};

inline const QString kClientIdVariable = QStringLiteral("QUORVEL_BROWSE_CLIENT_ID");
inline const QString kClientSecretVariable = QStringLiteral("QUORVEL_BROWSE_CLIENT_SECRET");

// The keys from the file when one is named, else from the two environment
// variables. The file holds "client_id=..." and "client_secret=..." lines
// (the variables' names serve as well; "#" starts a comment) and must be
// readable by its owner alone. A failure says what is wrong, never a key.
std::optional<BrowseCredentials> loadBrowseCredentials(const QString& file, const QProcessEnvironment& environment,
                                                       QString* error);

} // namespace quorvel::service
