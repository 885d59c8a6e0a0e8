#include "results/ResultsCsv.h"

#include "results/ResultsText.h"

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

} // namespace

QByteArray CsvText(const QList<QStringList>& records)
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

QString SpreadsheetSafe(const QString& field)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        return QLatin1Char('\'') + field;
    return field;
}

QList<QStringList> ResultsCsvRecords(const std::vector<ResultRow>& rows, bool buyItNow)
{
    QList<QStringList> records;
    records.append({QStringLiteral("Item ID"), QStringLiteral("Auction Title"), QStringLiteral("Bid Count"),
                    QStringLiteral("Current Price"), QStringLiteral("Buy Now"),
                    buyItNow ? QStringLiteral("Started") : QStringLiteral("Ending"), QStringLiteral("Link")});
    for (const ResultRow& row : rows) {
        // The grid's visible columns; the hidden sort key stays out.
        QStringList record = GridCellTexts(row).mid(0, 6);
        for (QString& field : record)
            field = SpreadsheetSafe(field);
        record.append(ItemLink(row.ebayid));
        records.append(record);
    }
    return records;
}

} // namespace quorvel
