/*
 * Rewrites the stored CREATE statements of a table and its indexes so that they build an identical
 * twin under another name. Only the head of each statement is replaced; columns and conditions are
 * carried over as text.
 */
#include "categories/TwinTable.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

const QString kSuffix = QStringLiteral("_2");

// A name as SQLite keeps it in a statement's text: bare or in one of its
// quotes (a rename writes the new name in double quotes).
const QString kName = QStringLiteral(R"((?:"[^"]+"|\[[^\]]+\]|`[^`]+`|\w+))");

QString unquoted(const QString& name)
{
    const bool quoted = name.size() >= 2 && QStringLiteral("\"[`").contains(name.front());
    return quoted ? name.mid(1, name.size() - 2) : name;
}

} // namespace

// Index names are unique within a SQLite database, so the twin's must differ. The suffix toggles
// instead of piling up: "idx" gives "idx_2", and that gives "idx" again.
QString alternateIndexName(const QString& name)
{
    return name.endsWith(kSuffix) ? name.chopped(kSuffix.size()) : name + kSuffix;
}

QStringList twinTableStatements(const QString& tableSql, const QStringList& indexSqls, const QString& twinName)
{
    static const QRegularExpression table(QStringLiteral(R"(^CREATE\s+TABLE\s+%1(?=\s|\())").arg(kName),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(
        QStringLiteral(R"(^CREATE\s+(UNIQUE\s+)?INDEX\s+(%1)\s+ON\s+%1\s*(?=\())").arg(kName),
        QRegularExpression::CaseInsensitiveOption);

    const QRegularExpressionMatch tableMatch = table.match(tableSql);
    // One statement that does not match empties the whole result, so the caller never gets a twin
    // lacking an index.
    if (!tableMatch.hasMatch())
        return {};
    QStringList statements{QStringLiteral("CREATE TABLE ") + twinName + tableSql.mid(tableMatch.capturedEnd())};
    for (const QString& sql : indexSqls) {
        const QRegularExpressionMatch match = index.match(sql);
        if (!match.hasMatch())
            return {};
        // The tail is joined on after arg(), so a percent sign in it is not taken for a
        // placeholder.
        statements << QStringLiteral("CREATE %1INDEX \"%2\" ON %3 ")
                              .arg(match.captured(1).isEmpty() ? QString() : QStringLiteral("UNIQUE "),
                                   alternateIndexName(unquoted(match.captured(2))), twinName)
                          + sql.mid(match.capturedEnd());
    }
    return statements;
}

} // namespace quorvel
