/*
 * Builds the HTML of the results view one page at a time and translates page numbers and picture
 * sources to and from addresses of the view's own scheme. The constructor prepares the template
 * once; pageHtml then picks a slice of the shared rows, puts the same pager above and below it and
 * inserts the whole at the template's marker. Each address maker has a reader that undoes it, so
 * both must keep using the same prefix and encoding.
 */
#include "results/ResultsViewPages.h"

#include "results/ResultsPage.h"
#include "results/ResultsText.h"

#include <QLocale>
#include <QStringBuilder>

namespace quorvel {

namespace {

const QString kPagePrefix = QStringLiteral("/page/");
const QString kPicturePrefix = QStringLiteral("/picture/");
// The URL variant of Base64 uses no "/" or "+", and the padding "=" is dropped, so the encoded
// text fits in a path as it is.
constexpr auto kPictureEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString count(qsizetype value)
{
    return QLocale(QLocale::English).toString(value);
}

QString pageLink(int page, const QString& text, const char* relation)
{
    // The text goes in unescaped, so callers must pass finished HTML such as "Next &rsaquo;".
    return QStringLiteral("<a href=\"") % ResultsViewPages::pageAddress(page).toString(QUrl::FullyEncoded)
           % QStringLiteral("\" rel=\"") % QLatin1String(relation) % QStringLiteral("\">") % text
           % QStringLiteral("</a>");
}

} // namespace

// The parameter hides the function of the same name, hence the quorvel:: qualifier. At least one
// row per page is enforced because pageCount divides by it.
ResultsViewPages::ResultsViewPages(QString templateText, std::shared_ptr<const std::vector<ResultRow>> rows,
                                   int rowsPerPage)
    : m_templateText(withContentPolicy(quorvel::templateText(templateText), kViewPagePolicy))
    , m_rows(std::move(rows))
    , m_rowsPerPage(qMax(1, rowsPerPage))
{
}

int ResultsViewPages::pageCount() const
{
    const qsizetype rows = m_rows ? qsizetype(m_rows->size()) : 0;
    // Rounds up: 250 rows at 100 a page give 349 / 100 = 3 pages, and no rows still give 1.
    return int(qMax<qsizetype>(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage));
}

std::optional<QString> ResultsViewPages::pageHtml(int page) const
{
    if (page < 1 || page > pageCount())
        return std::nullopt;
    // A default-constructed object has no row list, yet its page 1 is in range; the marker is then
    // replaced by nothing.
    if (!m_rows)
        return replaceWebDataMarker(m_templateText, QString());
    const size_t first = size_t(page - 1) * size_t(m_rowsPerPage);
    const QString pager = pagerRow(page);
    return replaceWebDataMarker(
        m_templateText,
        pager % resultRowsText(*m_rows, first, size_t(m_rowsPerPage), &ResultsViewPages::pictureAddress) % pager);
}

QString ResultsViewPages::pagerRow(int page) const
{
    const int pages = pageCount();
    // This also covers a missing row list, which counts as one page, so m_rows can be dereferenced
    // below.
    if (pages <= 1)
        return {};
    const qsizetype rows = qsizetype(m_rows->size());
    // Counted from 1 for the reader: page 3 of 250 rows at 100 a page shows 201 to 250, the end
    // being cut from 300 to the row count.
    const qsizetype first = qsizetype(page - 1) * m_rowsPerPage + 1;
    const qsizetype last = qMin(rows, first + m_rowsPerPage - 1);
    const QString previousText = QStringLiteral("&lsaquo; Previous");
    const QString nextText = QStringLiteral("Next &rsaquo;");
    const QString previous = page > 1
                                 ? pageLink(page - 1, previousText, "prev")
                                 : QStringLiteral("<span class=\"off\">") % previousText % QStringLiteral("</span>");
    const QString next = page < pages ? pageLink(page + 1, nextText, "next")
                                      : QStringLiteral("<span class=\"off\">") % nextText % QStringLiteral("</span>");
    return QStringLiteral("<tr class=\"pager\"><td colspan=\"6\">") % previous
           % QStringLiteral(" <span class=\"place\">") % count(first) % QStringLiteral("&ndash;") % count(last)
           % QStringLiteral(" of ") % count(rows) % QStringLiteral("</span> ") % next
           % QStringLiteral("</td></tr>\r\n");
}

QUrl ResultsViewPages::pageAddress(int page)
{
    QUrl address;
    address.setScheme(kResultsScheme);
    address.setPath(kPagePrefix + QString::number(page));
    return address;
}

std::optional<int> ResultsViewPages::pageNumberOf(const QUrl& address)
{
    if (address.scheme() != kResultsScheme || !address.path().startsWith(kPagePrefix) || address.hasQuery())
        return std::nullopt;
    bool ok = false;
    // Fails on an empty or partly numeric rest such as "2x". There is no upper limit here;
    // pageHtml turns down numbers past the last page.
    const int page = address.path().mid(kPagePrefix.size()).toInt(&ok);
    if (!ok || page < 1)
        return std::nullopt;
    return page;
}

QString ResultsViewPages::pictureAddress(const QString& webAddress)
{
    return kResultsScheme % QLatin1Char(':') % kPicturePrefix
           % QString::fromLatin1(webAddress.toUtf8().toBase64(kPictureEncoding));
}

std::optional<QUrl> ResultsViewPages::pictureSourceOf(const QUrl& address)
{
    if (address.scheme() != kResultsScheme || !address.path().startsWith(kPicturePrefix))
        return std::nullopt;
    // Without the abort option the decoder would skip bad characters and return some other
    // address.
    const auto decoded = QByteArray::fromBase64Encoding(address.path().mid(kPicturePrefix.size()).toLatin1(),
                                                        kPictureEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QUrl source(QString::fromUtf8(*decoded));
    // Any text can be encoded in the path, so the decoded address is checked before it is handed
    // on for fetching.
    if (!isWebAddress(source))
        return std::nullopt;
    return source;
}

} // namespace quorvel
