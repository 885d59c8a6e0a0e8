#pragma once

#include <QString>
#include <variant>
#include <vector>

class QSqlQuery;

namespace quorvel {

// A statement parameter: text, 32-bit integer or yes/no. A null QString binds
// as NULL, which is how an empty field of a new alert is stored.
using SqlValue = std::variant<QString, qint32, bool>;
using SqlValues = std::vector<SqlValue>;

// Binds value i of `values` to the statement's ":S<i>".
void bindSqlValues(QSqlQuery& query, const SqlValues& values);

// The statement with ":S<i>" replaced by value i as text, for the log. Runs
// from the highest index down so ":S1" never matches the start of ":S15".
QString sqlDisplayText(const QString& statement, const SqlValues& values);

} // namespace quorvel
