#include "results/ResultsPage.h"

#include "results/ItemLinkMaker.h"
#include "results/NavigationGate.h"
#include "results/ResultsText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvel {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kHtmlTarget = QStringLiteral("html");

QString escaped(const QString& text)
{
    // Most texts hold nothing to escape; they are shared, not copied.
    for (const QChar c : text) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') || c == QLatin1Char('"'))
            return text.toHtmlEscaped();
    }
    return text;
}

QString pictureCell(const QString& pic, PictureAddressMap mapPicture)
{
    if (pic.isEmpty())
        return QStringLiteral(" <td class=\"image\"><br>None<br></td>");
    QString address = pic;
    address.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    address.prepend(QStringLiteral("http://"));
    if (mapPicture)
        address = mapPicture(address);
    // A picture loads only as it comes near the view: a page of thousands of
    // rows would otherwise fetch and hold every picture at once.
    return QStringLiteral(" <td class=\"image\"><img src=\"") % escaped(address)
           % QStringLiteral("\" loading=\"lazy\"></td>");
}

QString amountText(const QString& sign, const QString& amount, const QString& currency)
{
    return sign % escaped(amount) % QLatin1Char(' ') % escaped(currency);
}

// Seller, location and condition under the title, whether the lot is
// relisted, and a watch link for an auction, for a row of an alert that keeps the lots' details; nothing for
// any other, so its page stays as it was.
QString detailsLine(const ResultRow& row)
{
    if (!row.details.any())
        return {};
    QStringList parts;
    const auto add = [&parts](const QString& caption, const QString& text) {
        if (!text.isEmpty())
            parts << caption % escaped(text);
    };
    add(QStringLiteral("Seller: "), sellerText(row.details));
    add(QStringLiteral("Location: "), row.details.locationText());
    add(QStringLiteral("Condition: "), row.details.conditionText());
    if (row.relisted)
        parts << QStringLiteral("Relisted");
    if (row.watched)
        parts << QStringLiteral("Watched");
    else if (row.watchable())
        parts << QStringLiteral("<a href=\"") % kWatchScheme % QLatin1Char(':') % escaped(row.itemId)
                     % QStringLiteral("\">Watch</a>");
    return QStringLiteral("<div class=\"details\" style=\"font-size:smaller\">")
           % parts.join(QStringLiteral(" &middot; ")) % QStringLiteral("</div>");
}

} // namespace

namespace {

// Hands the eight page lines of one kept row to `add`, in order.
template <typename Add>
void forEachRowLine(const ResultRow& row, const ItemLinkMaker& itemLink, PictureAddressMap mapPicture, Add&& add)
{
    const QString sign = currencySign(row.currency, kHtmlTarget);
    add(QStringLiteral("<tr class=\"itemrow\">"));
    add(pictureCell(row.picture, mapPicture));
    add(QStringLiteral(" <td class=\"item\"><a href=\"") % escaped(itemLink(row.itemId)) % QStringLiteral("\">")
        % escaped(row.title) % QStringLiteral("</a>") % detailsLine(row) % QStringLiteral("</td>"));
    add(QStringLiteral(" <td class=\"bids\">") % escaped(row.bidCount) % QStringLiteral("</td>"));
    add(QStringLiteral(" <td class=\"price\">") % amountText(sign, row.price, row.currency) % QStringLiteral("</td>"));
    add(row.buyItNowPrice.isEmpty()
            ? QStringLiteral(" <td class=\"buynow\">&nbsp;</td>")
            : QString(QStringLiteral(" <td class=\"buynow\">") % amountText(sign, row.buyItNowPrice, row.currency)
                      % QStringLiteral("</td>")));
    add(QStringLiteral(" <td class=\"endtime\">") % formatElapsed(qint32(row.distance)) % QStringLiteral("</td>"));
    add(QStringLiteral("</tr>"));
}

} // namespace

QString resultRowsText(const std::vector<ResultRow>& rows, size_t first, size_t count, PictureAddressMap mapPicture)
{
    constexpr qsizetype kTypicalRowSize = 640;
    const size_t begin = std::min(first, rows.size());
    const size_t end = begin + std::min(count, rows.size() - begin);
    QString text;
    text.reserve(qsizetype(end - begin) * kTypicalRowSize);
    const ItemLinkMaker itemLink;
    for (size_t i = begin; i < end; ++i) {
        forEachRowLine(rows[i], itemLink, mapPicture, [&](const QString& line) {
            text += line;
            text += kLineBreak;
        });
    }
    return text;
}

QStringList resultRowLines(const ResultRow& row, PictureAddressMap mapPicture)
{
    QStringList lines;
    forEachRowLine(row, ItemLinkMaker(), mapPicture, [&](const QString& line) { lines << line; });
    return lines;
}

QString linesText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kLineBreak;
    return text;
}

QString templateText(const QString& fileText)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = fileText.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return linesText(lines);
}

QString replaceWebDataMarker(const QString& templateText, const QString& rowsText)
{
    QString page = templateText;
    return page.replace(kWebDataMarker, rowsText, Qt::CaseInsensitive);
}

QString withContentPolicy(const QString& page, const QString& policy)
{
    // The policy belongs in the head; without a head tag it goes after the
    // html tag or the doctype, so the page never falls into quirks mode.
    static const QRegularExpression anchors[] = {
        QRegularExpression(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<html(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<!doctype[^>]*>"), QRegularExpression::CaseInsensitiveOption),
    };
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + policy
                         + QStringLiteral("\">");
    QString withPolicy = page;
    for (const QRegularExpression& anchor : anchors) {
        const QRegularExpressionMatch match = anchor.match(page);
        if (match.hasMatch())
            return withPolicy.insert(match.capturedEnd(), kLineBreak + meta);
    }
    return withPolicy.prepend(meta + kLineBreak);
}

QString buildResultsPage(const QString& templateFileText, const std::vector<ResultRow>& rows)
{
    // The policy goes in before the rows so nothing in them can come first.
    return replaceWebDataMarker(withContentPolicy(templateText(templateFileText)),
                                resultRowsText(rows, 0, rows.size()));
}

std::optional<QString> readTemplateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool writeResultsPage(const QString& path, const QString& page, QString* error)
{
    // Written beside the page and renamed over it, so the view never reads
    // half a page. It is not flushed to the disk first: the page is made
    // again at every load, and the window would wait for the disk.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    const QByteArray bytes = page.toUtf8();
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(file.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), failure);
    if (failure) {
        if (error)
            *error = QString::fromLocal8Bit(failure.message());
        return false; // the temporary file removes itself
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace quorvel
