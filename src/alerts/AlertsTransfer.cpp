/*
 * Turns alerts into JSON and back, and moves them between a file and the database. Export runs
 * from loadAllAlerts through alertsToJson to a whole-file write. Import reads a file of limited
 * size, has alertsFromJson check all of it, and only then hands the records to importAlerts, which
 * inserts them in one transaction. Three tables, for text, codes and yes/no values, tie JSON
 * members to AlertRecord fields and serve both directions, while insertAlert keeps its own column
 * list. Problems travel as text ready to show, and the first one ends the work.
 */
#include "alerts/AlertsTransfer.h"

#include "alerts/AlertRules.h"
#include "alerts/PriceDropOption.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

const QString kFormat = QStringLiteral("quorvel-alerts");
// Compared for equality on reading, so raising it makes files written with the earlier number
// unreadable unless alertsFromJson is changed to accept both.
constexpr int kVersion = 1;
// A value from the file quoted in a message is cut to this many characters.
constexpr int kQuotedLength = 40;

bool isCategoryId(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// A price as the search sends it: a number with a point or a comma as its
// decimal mark, blanks around it as typed.
bool isPrice(const QString& text)
{
    // "12.50", "12,50" and " 25 " match; "12.", ".5", "-5" and "1,234.50" do not, as one decimal
    // mark at most is allowed and it needs digits on both sides.
    static const QRegularExpression price(QStringLiteral("^\\s*[0-9]+([.,][0-9]+)?\\s*$"));
    return price.match(text).hasMatch();
}

// Letter case is ignored, so "united states" passes here; alertFromJson later swaps it for the
// entry that siteEntryFor gives.
bool isSiteName(const QString& text)
{
    return siteNames().contains(text, Qt::CaseInsensitive);
}

// The text columns with the widths the table allows (characters) and, for
// those that are not free text, the form a value other than empty must have.
struct TextColumn
{
    const char* name;
    QString AlertRecord::*field;
    int maxLength;
    // Null when there is no form to check; otherwise it is asked only about text that is not
    // empty, and form completes the message "it must be ...".
    bool (*wellFormed)(const QString&);
    const char* form;
    // The text is words of a search, where a tab or a line break is a blank.
    bool words = false;
};
// A row added here is read, checked and exported with no further code, but insertAlert must name
// the column too before an import stores it. Rows are checked in this order, so the first one at
// fault is the one reported.
const TextColumn kTextColumns[] = {
    {"keywords", &AlertRecord::keywords, kMaxKeywordsLength, nullptr, nullptr, true},
    {"category", &AlertRecord::categoryId, 50, &isCategoryId, "a category number"},
    {"minPrice", &AlertRecord::minPrice, kMaxPriceLength, &isPrice, "a number such as 25 or 12.50"},
    {"maxPrice", &AlertRecord::maxPrice, kMaxPriceLength, &isPrice, "a number such as 25 or 12.50"},
    {"country", &AlertRecord::site, 255, &isSiteName, "one of the editor's sites, such as \"United States\""},
};

// The list columns: a code is a place in the list the editor shows.
struct CodeColumn
{
    const char* name;
    qint32 AlertRecord::*field;
    const QStringList& (*texts)();
};
const CodeColumn kCodeColumns[] = {
    {"searchtype", &AlertRecord::searchType, &searchTypeTexts},
    {"startedwithin", &AlertRecord::timeWindow, &timeWindowTexts},
    {"automatic", &AlertRecord::intervalCode, &intervalTexts},
};

struct YesNoColumn
{
    const char* name;
    bool AlertRecord::*field;
};
// priceDrops is read and exported like the others, but insertAlert does not store it; importAlerts
// sets it separately after the commit.
const YesNoColumn kYesNoColumns[] = {
    {"usecategory", &AlertRecord::useCategory},       {"Eautomatic", &AlertRecord::automaticMode},
    {"searchdesc", &AlertRecord::searchDescriptions}, {"misspellings", &AlertRecord::includeMisspellings},
    {"listedpaypal", &AlertRecord::paypalOnly},       {"audio", &AlertRecord::playSound},
    {"priceDrops", &AlertRecord::priceDrops},
};

QString quoted(const QString& value)
{
    // A control character or a direction mark from the file would garble
    // the message itself.
    const QString printable = quotableText(value);
    const QString shown = characterCount(printable) > kQuotedLength ? printable.left(kQuotedLength) + QChar(0x2026)
                                                                    : printable;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// JSON numbers arrive as doubles, which hold every 32-bit integer exactly, so the comparison with
// the limits loses nothing. 2.0 gives 2, while 2.5, 3000000000 and the text "2" give nothing.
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

// One alert of the file, holding only values the editor can show; *error
// names the member at fault.
std::optional<AlertRecord> alertFromJson(const QJsonObject& object, QString* error)
{
    AlertRecord alert;
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString()) {
        *error = name.isUndefined() ? QStringLiteral("it has no \"name\"") : QStringLiteral("\"name\" is not text");
        return std::nullopt;
    }
    // Trimmed before it is measured, so a name made of blanks counts as empty and blanks at the
    // ends do not use up the limit.
    alert.name = name.toString().trimmed();
    if (alert.name.isEmpty() || characterCount(alert.name) > kMaxNameLength) {
        *error = QStringLiteral("\"name\" must have 1 to %1 characters").arg(kMaxNameLength);
        return std::nullopt;
    }
    if (const QString stray = strayCharacter(alert.name, AlertText::Name); !stray.isEmpty()) {
        *error = QStringLiteral("\"name\" holds %1, which an alert's name cannot hold").arg(stray);
        return std::nullopt;
    }

    for (const TextColumn& column : kTextColumns) {
        const QJsonValue value = object.value(QLatin1String(column.name));
        // Null counts as left out for a text column. The code and yes/no loops below skip only an
        // absent member and refuse null as a wrong type.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            *error = QStringLiteral("\"%1\" is not text").arg(QLatin1String(column.name));
            return std::nullopt;
        }
        const QString text = value.toString();
        if (characterCount(text) > column.maxLength) {
            *error = QStringLiteral("\"%1\" is longer than %2 characters")
                         .arg(QLatin1String(column.name))
                         .arg(column.maxLength);
            return std::nullopt;
        }
        const QString stray = strayCharacter(text, column.words ? AlertText::Keywords : AlertText::Name);
        if (!stray.isEmpty()) {
            *error = QStringLiteral("\"%1\" holds %2, which an alert cannot hold")
                         .arg(QLatin1String(column.name), stray);
            return std::nullopt;
        }
        // Empty text skips the form check, which lets an alert go without a price limit or a
        // category. All three values go into one arg call, so a "%3" inside the file's text is not
        // taken for a place marker.
        if (column.wellFormed && !text.isEmpty() && !column.wellFormed(text)) {
            *error = QStringLiteral("\"%1\" is %2; it must be %3, or empty")
                         .arg(QLatin1String(column.name), quoted(text), QLatin1String(column.form));
            return std::nullopt;
        }
        alert.*column.field = text;
    }
    for (const CodeColumn& column : kCodeColumns) {
        const QJsonValue value = object.value(QLatin1String(column.name));
        if (value.isUndefined())
            continue;
        const std::optional<qint32> code = integerOf(value);
        if (!code) {
            *error = QStringLiteral("\"%1\" is not a whole number of 32 bits").arg(QLatin1String(column.name));
            return std::nullopt;
        }
        const QStringList& texts = column.texts();
        // With a list of three texts, code 3 is refused and the message names 0 and 2 as the ends,
        // each with its text. first() and last() need a list that is not empty.
        if (*code < 0 || *code >= texts.size()) {
            *error = QStringLiteral("\"%1\" is %2; it must be 0 (\"%3\") to %4 (\"%5\")")
                         .arg(QLatin1String(column.name))
                         .arg(*code)
                         .arg(texts.first())
                         .arg(texts.size() - 1)
                         .arg(texts.last());
            return std::nullopt;
        }
        alert.*column.field = *code;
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

    // What saving in the editor refuses.
    if (alert.keywords.trimmed().isEmpty()) {
        *error = QStringLiteral("\"keywords\" is empty; an alert needs words to search for");
        return std::nullopt;
    }
    // Depends on two members at once, so it has to wait until the loops have filled both. One
    // keyword with misspellings passes, two do not.
    if (alert.includeMisspellings && keywordCount(alert.keywords) > 1) {
        *error = QStringLiteral("\"misspellings\" is true with more than one keyword; it takes a single keyword");
        return std::nullopt;
    }
    // Stored as the editor's list writes it.
    if (!alert.site.isEmpty())
        alert.site = siteEntryFor(alert.site);
    return alert;
}

// QJsonObject keeps its members sorted by key, so the file shows them in that order and not in the
// order of the insert calls.
QJsonObject alertToJson(const AlertRecord& alert)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), alert.id);
    object.insert(QStringLiteral("name"), alert.name);
    for (const TextColumn& column : kTextColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    for (const CodeColumn& column : kCodeColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    for (const YesNoColumn& column : kYesNoColumns)
        object.insert(QLatin1String(column.name), alert.*column.field);
    return object;
}

// Inserts the alert; its new id, or nothing when the database refused it.
std::optional<qint32> insertAlert(const AlertRecord& alert)
{
    SqlQuery query;
    // Values are bound by position, so their list must follow the order of the column names: :S0
    // is the name, :S7 the interval code for "automatic", :S14 the sound. RETURNING makes the
    // insert answer with a row, which is why it runs through sqlSelect.
    sqlSelect(query,
              QStringLiteral("INSERT into alerts (name, keywords, searchtype, startedwithin, category, "
                             "usecategory, Eautomatic, automatic, searchdesc, misspellings, "
                             "listedpaypal, minPrice, maxPrice, country, audio) VALUES (:S0, :S1, :S2, "
                             ":S3, :S4, :S5, :S6, :S7, :S8, :S9, :S10, :S11, :S12, :S13, :S14) RETURNING id"),
              {alert.name, alert.keywords, alert.searchType, alert.timeWindow, alert.categoryId, alert.useCategory,
               alert.automaticMode, alert.intervalCode, alert.searchDescriptions, alert.includeMisspellings,
               alert.paypalOnly, alert.minPrice, alert.maxPrice, alert.site, alert.playSound});
    if (query.failed() || query.eof())
        return std::nullopt;
    return query.integer(QStringLiteral("id"));
}

} // namespace

QByteArray alertsToJson(const std::vector<AlertRecord>& alerts)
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

std::optional<std::vector<AlertRecord>> alertsFromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The file is not valid JSON (%1 at byte %2).")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    // object() gives an empty object when the document holds something else, such as an array, so
    // the lookups can run before isObject is tested.
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // "format" and "version" may be left out, which admits a list written by hand, but must match
    // when present. "alerts" must be an array, though an empty one is accepted.
    if (!document.isObject() || !root.value(QStringLiteral("alerts")).isArray()
        || (!format.isUndefined() && format != kFormat) || (!version.isUndefined() && version != kVersion)) {
        *error = QStringLiteral("The file does not hold alerts exported by this program "
                                "(an object with the list \"alerts\").");
        return std::nullopt;
    }

    std::vector<AlertRecord> alerts;
    const QJsonArray list = root.value(QStringLiteral("alerts")).toArray();
    alerts.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Keeps this text when the entry is not an object, as alertFromJson is not called then;
        // otherwise a failing call replaces it with its own reason.
        QString problem = QStringLiteral("it is not an object");
        const std::optional<AlertRecord> alert = list.at(i).isObject() ? alertFromJson(list.at(i).toObject(), &problem)
                                                                       : std::nullopt;
        if (!alert) {
            // Named as the user finds it in the file: by place and by name.
            const QJsonValue name = list.at(i).toObject().value(QStringLiteral("name"));
            // The name may itself be the member at fault, so it is shown only when it is text with
            // something in it. Places count from 1: the second entry is "Alert 2".
            const QString which = name.isString() && !name.toString().trimmed().isEmpty()
                                      ? QStringLiteral(" (%1)").arg(quoted(name.toString().trimmed()))
                                      : QString();
            *error = QStringLiteral("Alert %1%2 of the file cannot be imported: %3.").arg(i + 1).arg(which, problem);
            return std::nullopt;
        }
        alerts.push_back(*alert);
    }
    return alerts;
}

std::vector<AlertRecord> loadAllAlerts()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name ASC"));
    std::vector<AlertRecord> alerts;
    for (; !query.eof(); query.next()) {
        AlertRecord alert = alertFromRow(query);
        // The option is looked up by id apart from the row, so alertFromRow has to run first to
        // supply the id.
        alert.priceDrops = priceDropsOn(alert.id);
        alerts.push_back(alert);
    }
    return alerts;
}

ImportOutcome importAlerts(const std::vector<AlertRecord>& alerts)
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    ImportOutcome outcome;
    SqlTransaction transaction;
    if (!transaction.active()) {
        outcome.error = QStringLiteral("The database cannot be changed now; nothing was imported.");
        return outcome;
    }
    // Names are compared as adding an alert compares them; a name met
    // earlier in the same file counts as taken too.
    QSet<QString> taken = storedAlertNameKeys();
    outcome.added.reserve(alerts.size());
    for (const AlertRecord& alert : alerts) {
        const QString key = alertNameKey(alert.name);
        // With "Lamps" stored and a file holding "Lamps", "Chairs" and "Chairs", one alert is
        // added and two names are skipped: "Lamps" and the second "Chairs".
        if (taken.contains(key)) {
            outcome.skipped.append(alert.name);
            continue;
        }
        const std::optional<qint32> id = insertAlert(alert);
        if (!id) {
            // The rollback takes the earlier inserts with it, so their ids must not reach the
            // caller.
            outcome.added.clear();
            outcome.error = QStringLiteral("The database refused the alert \"%1\"; nothing was imported.")
                                .arg(alert.name);
            return outcome; // rolled back
        }
        taken.insert(key);
        AlertRecord added = alert;
        added.id = *id;
        outcome.added.push_back(added);
    }
    if (!transaction.commit()) {
        outcome.added.clear();
        outcome.error = QStringLiteral("The database could not store the alerts; nothing was imported.");
        return outcome;
    }
    // Waits for the commit, so an import that fails sets no option for an id that was rolled back.
    // A false value is passed on as well as a true one.
    for (const AlertRecord& alert : outcome.added)
        setPriceDropsOn(alert.id, alert.priceDrops);
    return outcome;
}

bool exportAlertsToFile(const QString& path, QString* error)
{
    QString reason;
    if (writeWholeFile(path, alertsToJson(loadAllAlerts()), &reason))
        return true;
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
    return false;
}

ImportOutcome importAlertsFromFile(const QString& path)
{
    ImportOutcome outcome;
    QFile file;
    // A FIFO or a device would hold the window until something wrote to it.
    if (!openRegularFileForReading(file, path)) {
        // The reason is worked out after the failure. exists() is asked first because isFile() is
        // false for an absent path too.
        const QFileInfo info(path);
        const QString reason = !info.exists()   ? QStringLiteral("there is no such file")
                               : !info.isFile() ? QStringLiteral("it is not a file (a pipe, a device or a folder)")
                                                : QStringLiteral("it cannot be opened for reading");
        outcome.error = QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
        return outcome;
    }
    // Read one byte more than allowed: enough to tell a file that is too large.
    const QByteArray json = file.read(kMaxAlertsFileBytes + 1);
    // The limit is 33554432 bytes: a file of exactly that size passes, while a larger one fills
    // the read to 33554433 and is refused. The division in the message gives 32.
    if (json.size() > kMaxAlertsFileBytes) {
        outcome.error = QStringLiteral("The file is too large for a list of alerts (more than %1 MB).")
                            .arg(kMaxAlertsFileBytes / (1024 * 1024));
        return outcome;
    }
    QString error;
    // The whole list is checked before importAlerts opens its transaction, so a file with a faulty
    // alert changes nothing in the database.
    const std::optional<std::vector<AlertRecord>> alerts = alertsFromJson(json, &error);
    if (!alerts) {
        outcome.error = error;
        return outcome;
    }
    return importAlerts(*alerts);
}

} // namespace quorvel
