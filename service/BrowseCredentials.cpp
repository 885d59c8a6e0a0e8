/*
 * Reads the client id and secret from a file of name=value lines or, when no file is named, from
 * two environment variables. Both ways end in one check that trims the values and gives nothing
 * unless both are there, with an error naming the source.
 */
#include "BrowseCredentials.h"

#include "PrivateFile.h"

namespace quorvel::service {

namespace {

constexpr qint64 kLargestFile = 64 * 1024;

// error must point to a string, as it is written without a check.
std::optional<BrowseCredentials> complete(BrowseCredentials keys, const QString& where, QString* error)
{
    keys.clientId = keys.clientId.trimmed();
    keys.clientSecret = keys.clientSecret.trimmed();
    if (keys.clientId.isEmpty() || keys.clientSecret.isEmpty()) {
        *error = QStringLiteral("%1 lacks the client id or the client secret").arg(where);
        return std::nullopt;
    }
    return keys;
}

} // namespace

std::optional<BrowseCredentials> loadBrowseCredentials(const QString& file, const QProcessEnvironment& environment,
                                                       QString* error)
{
    // The sources are not mixed: once a file is named, the environment does not fill its gaps.
    if (file.isEmpty())
        return complete({environment.value(kClientIdVariable), environment.value(kClientSecretVariable)},
                        QStringLiteral("The environment (%1, %2)").arg(kClientIdVariable, kClientSecretVariable),
                        error);

    const std::optional<QByteArray> text = readPrivateFile(file, QStringLiteral("credentials file"), kLargestFile,
                                                           error);
    if (!text)
        return std::nullopt;
    BrowseCredentials keys;
    for (const QByteArray& raw : text->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // The first "=" divides the line, so "client_secret = a=b" gives "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // Names match in any case, and a repeated name takes the last value.
        if (name == QLatin1String("client_id") || name == kClientIdVariable.toLower())
            keys.clientId = value;
        else if (name == QLatin1String("client_secret") || name == kClientSecretVariable.toLower())
            keys.clientSecret = value;
    }
    return complete(keys, QStringLiteral("The credentials file %1").arg(file), error);
}

} // namespace quorvel::service
