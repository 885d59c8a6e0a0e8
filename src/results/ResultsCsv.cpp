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
    // The details come after the columns an export always had, and only
    // when the alert keeps them: a sheet made before stays as it was.
    const bool details = std::any_of(rows.begin(), rows.end(),
                                     [](const ResultRow& row) { return row.details.any() || row.relisted; });
    QList<QStringList> records;
    QStringList header{
        QStringLiteral("Item ID"),          QStringLiteral("Auction Title"),  QStringLiteral("Bid Count"),
        QStringLiteral("Current Price"),    QStringLiteral("Buy Now"),        QStringLiteral("Currency"),
        QStringLiteral("Start Time (UTC)"), QStringLiteral("End Time (UTC)"), QStringLiteral("Link")};
    if (details)
        header << QStringLiteral("Seller") << QStringLiteral("Seller Feedback") << QStringLiteral("Positive %")
               << QStringLiteral("Country") << QStringLiteral("Postal Code") << QStringLiteral("Distance")
               << QStringLiteral("Condition ID") << QStringLiteral("Condition") << QStringLiteral("Shipping Cost")
               << QStringLiteral("Shipping Currency") << QStringLiteral("Relisted");
    records.append(header);
    const ItemLinkMaker link;
    for (const ResultRow& row : rows) {
        QStringList record{spreadsheetSafe(row.itemId), spreadsheetSafe(row.title),     spreadsheetSafe(row.bidCount),
                           amountField(row.price),      amountField(row.buyItNowPrice), spreadsheetSafe(row.currency),
                           utcField(row.startedTime),   utcField(row.endTime),          link(row.itemId)};
        if (details) {
            const ItemDetails& d = row.details;
            const QString distance = d.distance.isEmpty() ? QString() : d.distance + QLatin1Char(' ') + d.distanceUnit;
            record << spreadsheetSafe(d.seller) << amountField(d.feedbackScore) << amountField(d.positivePercent)
                   << spreadsheetSafe(d.country) << spreadsheetSafe(d.postalCode) << spreadsheetSafe(distance.trimmed())
                   << amountField(d.conditionId) << spreadsheetSafe(d.conditionName) << amountField(d.shippingCost)
                   << spreadsheetSafe(d.shippingCurrency) << (row.relisted ? QStringLiteral("yes") : QString());
        }
        records.append(record);
    }
    return records;
}

} // namespace quorvel
