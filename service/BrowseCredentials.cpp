#include "BrowseCredentials.h"

#include <QFile>

namespace quorvel::service {

namespace {

constexpr qint64 kLargestFile = 64 * 1024;

std::optional<BrowseCredentials> Complete(BrowseCredentials keys, const QString& where, QString* error)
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

std::optional<BrowseCredentials> LoadBrowseCredentials(const QString& file, const QProcessEnvironment& environment,
                                                       QString* error)
{
    if (file.isEmpty())
        return Complete({environment.value(kClientIdVariable), environment.value(kClientSecretVariable)},
                        QStringLiteral("The environment (%1, %2)").arg(kClientIdVariable, kClientSecretVariable),
                        error);

    QFile source(file);
    const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!source.exists()) {
        *error = QStringLiteral("the credentials file %1 does not exist").arg(file);
        return std::nullopt;
    }
    if (source.permissions() & shared) {
        *error = QStringLiteral("the credentials file %1 may be read by others; make it readable by its owner "
                                "alone (chmod 600)")
                     .arg(file);
        return std::nullopt;
    }
    if (!source.open(QIODevice::ReadOnly) || source.size() > kLargestFile) {
        *error = QStringLiteral("the credentials file %1 cannot be read").arg(file);
        return std::nullopt;
    }
    BrowseCredentials keys;
    for (const QByteArray& raw : source.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("client_id") || name == kClientIdVariable.toLower())
            keys.clientId = value;
        else if (name == QLatin1String("client_secret") || name == kClientSecretVariable.toLower())
            keys.clientSecret = value;
    }
    return Complete(keys, QStringLiteral("The credentials file %1").arg(file), error);
}

} // namespace quorvel::service
