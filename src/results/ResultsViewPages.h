#pragma once

#include "results/ResultsQuery.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// The scheme the results view loads its pages and pictures from; the
// program serves it itself.
inline const QString kResultsScheme = QStringLiteral("quorvel-results");
// Rows on one page of the view: the engine's memory grows with the rows a
// document holds, some 50 KB each, so the view never holds them all.
inline constexpr int kRowsPerViewPage = 100;

// What a page of the view may load: its pictures, which the program fetches
// itself within bounds, and its own inline styles; nothing from the web.
inline const QString kViewPagePolicy = QStringLiteral(
    "default-src 'none'; img-src quorvel-results:; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'");

// The results page as the view shows it: the rows in the order of the page
// on disk, a page of kRowsPerViewPage at a time, with "Previous" and "Next"
// between them. Each page is the results template around its rows, with the
// view's content policy; pictures point at the program's own loader.
class ResultsViewPages
{
public:
    ResultsViewPages() = default;
    ResultsViewPages(QString templateText, std::shared_ptr<const std::vector<ResultRow>> rows,
                     int rowsPerPage = kRowsPerViewPage);

    // At least 1: a page with no rows still shows the template.
    int pageCount() const;
    // Page `page` (1 = the first); nothing for a page out of range.
    std::optional<QString> pageHtml(int page) const;

    static QUrl pageAddress(int page);
    // The page number of a page address; nothing for any other address.
    static std::optional<int> pageNumberOf(const QUrl& address);
    // Where the view loads a row's picture from.
    static QString pictureAddress(const QString& webAddress);
    // The web address behind a picture address; nothing for any other
    // address, or one behind which there is no http or https address.
    static std::optional<QUrl> pictureSourceOf(const QUrl& address);

private:
    QString pagerRow(int page) const;

    QString m_templateText; // with the view's content policy in place
    std::shared_ptr<const std::vector<ResultRow>> m_rows;
    int m_rowsPerPage = kRowsPerViewPage;
};

} // namespace quorvel
