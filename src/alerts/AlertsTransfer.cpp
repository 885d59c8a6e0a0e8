#include "alerts/AlertsTransfer.h"

#include "base/Logging.h"
#include "platform/FileSync.h"
#include "storage/Sql.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

const QString kFormat = QStringLiteral("quorvel-alerts");
constexpr int kVersion = 1;

// The text columns with the widths the table allows (characters).
struct TextColumn
{
    const char* name;
    QString AlertRecord::*field;
    int maxLength;
};
const TextColumn kTextColumns[] = {
    {"keywords", &AlertRecord::keywords, 255}, {"category", &AlertRecord::category, 50},
    {"minPrice", &AlertRecord::minPrice, 10},  {"maxPrice", &AlertRecord::maxPrice, 10},
    {"country", &AlertRecord::country, 255},
};
constexpr int kMaxName = 100;

struct IntegerColumn
{
    const char* name;
    qint32 AlertRecord::*field;
};
const IntegerColumn kIntegerColumns[] = {
    {"searchtype", &AlertRecord::searchtype},
    {"startedwithin", &AlertRecord::startedwithin},
    {"automatic", &AlertRecord::automatic},
};

struct YesNoColumn
{
    const char* name;
    bool AlertRecord::*field;
};
const YesNoColumn kYesNoColumns[] = {
    {"usecategory", &AlertRecord::usecategory}, {"Eautomatic", &AlertRecord::Eautomatic},
    {"searchdesc", &AlertRecord::searchdesc},   {"misspellings", &AlertRecord::misspellings},
    {"listedpaypal", &AlertRecord::listedpaypal}, {"audio", &AlertRecord::audio},
};

// Characters as the database counts them (code points, not UTF-16 units).
qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

std::optional<qint32> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

// One alert of the file; *error names the member at fault.
std::optional<AlertRecord> alertFromJson(const QJsonObject& object, QString* error)
{
    AlertRecord alert;
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString()) {
        *error = name.isUndefined() ? QStringLiteral("it has no \"name\"")
                                    : QStringLiteral("\"name\" is not text");
        return std::nullopt;
    }
    alert.name = name.toString().trimmed();
    if (alert.name.isEmpty() || characterCount(alert.name) > kMaxName) {
        *error = QStringLiteral("\"name\" must have 1 to %1 characters").arg(kMaxName);
        return std::nullopt;
    }

    for (const TextColumn& column : kTextColumns) {
        const QJsonValue value = object.value(QLatin1String(column.name));
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            *error = QStringLiteral("\"%1\" is not text").arg(QLatin1String(column.name));
            return std::nullopt;
        }
        if (characterCount(value.toString()) > column.maxLength) {
            *error = QStringLiteral("\"%1\" is longer than %2 characters")
                         .arg(QLatin1String(column.name))
                         .arg(column.maxLength);
            return std::nullopt;
        }
        alert.*column.field = value.toString();
    }
    for (const IntegerColumn& column : kIntegerColumns) {
        const QJsonValue value = object.value(QLatin1String(column.name));
        if (value.isUndefined())
            continue;
        const std::optional<qint32> number = integerOf(value);
        if (!number) {
            *error = QStringLiteral("\"%1\" is not a whole number of 32 bits").arg(QLatin1String(column.name));
            return std::nullopt;
        }
        alert.*column.field = *number;
    }
    for (const YesNoColumn& column : kYesNoColumns) {
        const QJsonValue value = object.value(QLatin1String(column.name));
        if (value.isUndefined())
            continue;
        if (!value.isBool()) {
            *error = QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(column.name));
            return std::nullopt;
        }
        alert.*column.field = value.toBool();
    }
    return alert;
}

QJsonObject alertToJson(const AlertRecord& alert)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), alert.id);
    object.insert(QStringLiteral("name"), alert.name);
    for (const TextColumn& column : kTextColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    for (const IntegerColumn& column : kIntegerColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    for (const YesNoColumn& column : kYesNoColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    return object;
}

bool insertAlert(const AlertRecord& alert)
{
    SqlQuery query;
    return SqlExec(query,
                   QStringLiteral("INSERT into alerts (name, keywords, searchtype, startedwithin, category, "
                                  "usecategory, Eautomatic, automatic, searchdesc, misspellings, "
                                  "listedpaypal, minPrice, maxPrice, country, audio) VALUES (:S0, :S1, :S2, "
                                  ":S3, :S4, :S5, :S6, :S7, :S8, :S9, :S10, :S11, :S12, :S13, :S14)"),
                   {alert.name, alert.keywords, alert.searchtype, alert.startedwithin, alert.category,
                    alert.usecategory, alert.Eautomatic, alert.automatic, alert.searchdesc,
                    alert.misspellings, alert.listedpaypal, alert.minPrice, alert.maxPrice,
                    alert.country, alert.audio});
}

std::optional<qint32> idOfName(const QString& name)
{
    SqlQuery query;
    SqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    if (query.eof())
        return std::nullopt;
    return query.integer(QStringLiteral("id"));
}

} // namespace

QByteArray AlertsToJson(const std::vector<AlertRecord>& alerts)
{
    QJsonArray list;
    for (const AlertRecord& alert : alerts)
        list.append(alertToJson(alert));
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("alerts"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<std::vector<AlertRecord>> AlertsFromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The file is not valid JSON (%1 at byte %2).")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!document.isObject() || !root.value(QStringLiteral("alerts")).isArray()
        || (!format.isUndefined() && format != kFormat)
        || (!version.isUndefined() && version != kVersion)) {
        *error = QStringLiteral("The file does not hold alerts exported by this program "
                                "(an object with the list \"alerts\").");
        return std::nullopt;
    }

    std::vector<AlertRecord> alerts;
    const QJsonArray list = root.value(QStringLiteral("alerts")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString problem = QStringLiteral("it is not an object");
        const std::optional<AlertRecord> alert =
            list.at(i).isObject() ? alertFromJson(list.at(i).toObject(), &problem) : std::nullopt;
        if (!alert) {
            *error = QStringLiteral("Alert %1 of the file cannot be imported: %2.").arg(i + 1).arg(problem);
            return std::nullopt;
        }
        alerts.push_back(*alert);
    }
    return alerts;
}

std::vector<AlertRecord> LoadAllAlerts()
{
    SqlQuery query;
    SqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name ASC"));
    std::vector<AlertRecord> alerts;
    for (; !query.eof(); query.next())
        alerts.push_back(AlertFromRow(query));
    return alerts;
}

ImportOutcome ImportAlerts(const std::vector<AlertRecord>& alerts)
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    ImportOutcome outcome;
    SqlTransaction transaction;
    if (!transaction.active()) {
        outcome.error = QStringLiteral("The database cannot be changed now; nothing was imported.");
        return outcome;
    }
    for (const AlertRecord& alert : alerts) {
        // The database compares the names, so a name met earlier in the same
        // file is found too: it was inserted in this transaction.
        if (idOfName(alert.name)) {
            outcome.skipped.append(alert.name);
            continue;
        }
        std::optional<qint32> id;
        if (insertAlert(alert))
            id = idOfName(alert.name);
        if (!id) {
            outcome.added.clear();
            outcome.error = QStringLiteral("The database refused the alert \"%1\"; nothing was imported.")
                                .arg(alert.name);
            return outcome;  // rolled back
        }
        AlertRecord added = alert;
        added.id = *id;
        outcome.added.push_back(added);
    }
    if (!transaction.commit()) {
        outcome.added.clear();
        outcome.error = QStringLiteral("The database could not store the alerts; nothing was imported.");
    }
    return outcome;
}

bool ExportAlertsToFile(const QString& path, QString* error)
{
    QString reason;
    if (WriteWholeFile(path, AlertsToJson(LoadAllAlerts()), &reason))
        return true;
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
    return false;
}

ImportOutcome ImportAlertsFromFile(const QString& path)
{
    ImportOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return outcome;
    }
    // Read one byte more than allowed: enough to tell a file that is too large.
    const QByteArray json = file.read(kMaxAlertsFileBytes + 1);
    if (json.size() > kMaxAlertsFileBytes) {
        outcome.error = QStringLiteral("The file is too large for a list of alerts (more than %1 MB).")
                            .arg(kMaxAlertsFileBytes / (1024 * 1024));
        return outcome;
    }
    QString error;
    const std::optional<std::vector<AlertRecord>> alerts = AlertsFromJson(json, &error);
    if (!alerts) {
        outcome.error = error;
        return outcome;
    }
    return ImportAlerts(*alerts);
}

} // namespace quorvel
