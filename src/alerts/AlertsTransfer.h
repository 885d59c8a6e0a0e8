#pragma once

#include "alerts/AlertRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvel {

// Alerts taken out of the program and brought back in as one JSON file:
//
//     {"format": "quorvel-alerts", "version": 1,
//      "alerts": [{"id": 3, "name": "...", "keywords": "...", ...}, ...]}
//
// Every column of an alert is a member named as the column, and
// "priceDrops" (true or false) the option kept beside it. On reading,
// "name" and "keywords" are required; another member left out takes the value
// of a new alert; "id" is ignored (the database gives new ids).

// Files larger than this are refused unread: room for tens of thousands of
// alerts.
inline constexpr qint64 kMaxAlertsFileBytes = 32 * 1024 * 1024;

QByteArray alertsToJson(const std::vector<AlertRecord>& alerts);

// The alerts of the file, or nothing with *error naming the first problem and
// the alert that has it: not JSON, a member of the wrong type, or a value the
// editor cannot show or would not save (a code outside its list, a site not in
// the list, a price that is no number, no keywords).
std::optional<std::vector<AlertRecord>> alertsFromJson(const QByteArray& json, QString* error);

// Every stored alert, ordered by name, with its price-drop option.
std::vector<AlertRecord> loadAllAlerts();

struct ImportOutcome
{
    QString error; // not empty: nothing was changed
    std::vector<AlertRecord> added; // with the ids the database gave them
    QStringList skipped; // names that exist already (or twice in the file)
};

// Adds the alerts whose names are new (compared as adding an alert compares
// them: sameAlertName) in one transaction: all of them or, when the database
// refuses one, none. Their price-drop options are set once they are in.
ImportOutcome importAlerts(const std::vector<AlertRecord>& alerts);

// The two file commands: false / an error with the reason; nothing is
// written or changed then.
bool exportAlertsToFile(const QString& path, QString* error);
ImportOutcome importAlertsFromFile(const QString& path);

} // namespace quorvel
