#include "results/ResultsCsv.h"

#include "checking/LocalTime.h"
#include "results/ItemLinkMaker.h"
#include "results/ResultsText.h"

#include <QRegularExpression>
#include <algorithm>

namespace quorvel {

namespace {

QString csvField(const QString& field)
{
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    if (std::none_of(field.begin(), field.end(), [](QChar c) { return kSpecial.contains(c); }))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// An amount as a spreadsheet reads a number: the stored text when it is a
// plain decimal number, as the marketplace sends prices; anything else stays
// text.
QString amountField(const QString& stored)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(stored).hasMatch() ? stored : spreadsheetSafe(stored);
}

// A time the marketplace sent, as an ISO 8601 UTC date and time; empty when
// it cannot be read.
QString utcField(const QString& serviceTime)
{
    const std::optional<QDateTime> time = parseServiceTime(serviceTime);
    return time ? time->toUTC().toString(Qt::ISODate) : QString();
}

} // namespace

QByteArray csvText(const QList<QStringList>& records)
{
    QString text;
    for (const QStringList& record : records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& field : record)
            fields.append(csvField(field));
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString spreadsheetSafe(const QString& field)
{
    // What a spreadsheet starts a formula with, in ASCII and in the
    // full-width and small forms some of them read alike.
    static const QString kFormulaStarts = QStringLiteral("=+-@\uFF1D\uFF0B\uFF0D\uFF20\uFE66\uFE62\uFE63\uFE6B");
    if (field.isEmpty())
        return field;
    // A leading control character (tab, CR, LF) may be dropped on reading,
    // and leading blanks are skipped before the formula is looked for.
    const auto start = std::find_if(field.begin(), field.end(), [](QChar c) { return !c.isSpace(); });
    const bool guarded = field.front().category() == QChar::Other_Control
                         || (start != field.end() && kFormulaStarts.contains(*start));
    return guarded ? QLatin1Char('\'') + field : field;
}

QList<QStringList> resultsCsvRecords(const std::vector<ResultRow>& rows)
{
    QList<QStringList> records;
    records.append({QStringLiteral("Item ID"), QStringLiteral("Auction Title"), QStringLiteral("Bid Count"),
                    QStringLiteral("Current Price"), QStringLiteral("Buy Now"), QStringLiteral("Currency"),
                    QStringLiteral("Start Time (UTC)"), QStringLiteral("End Time (UTC)"), QStringLiteral("Link")});
    const ItemLinkMaker link;
    for (const ResultRow& row : rows) {
        records.append({spreadsheetSafe(row.itemId), spreadsheetSafe(row.title), spreadsheetSafe(row.bidCount),
                        amountField(row.price), amountField(row.buyItNowPrice), spreadsheetSafe(row.currency),
                        utcField(row.startedTime), utcField(row.endTime), link(row.itemId)});
    }
    return records;
}

} // namespace quorvel
