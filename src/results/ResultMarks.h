#pragma once

#include <QString>

namespace quorvel {

// What the user marks on an alert's results, beside what its checks store.
//
// Hidden results are kept in table "hidden_results" of their own (alert,
// ebayid: the key), so a hidden item stays hidden whatever later checks
// store or sweep; the results views leave them out (resultsStatement). The
// rows go with their alert (a trigger on "alerts").

// Creates the table and its trigger when the database has none yet (an
// older database). Runs on the calling thread's connection.
bool ensureHiddenResultsTable();

// Hides one result of the alert. False when the database did not take it.
bool hideResult(qint32 alertId, const QString& itemId);
// Shows the alert's hidden results again; how many there were.
int showHiddenResults(qint32 alertId);
// How many of the alert's results are hidden.
int hiddenResultCount(qint32 alertId);

// Marks every result of the alert seen (none stays "new"); how many were new.
int markAllResultsSeen(qint32 alertId);

} // namespace quorvel
