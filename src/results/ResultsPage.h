#pragma once

#include "results/ResultsQuery.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvel {

// The place of the result rows in a results template (any letter case).
inline const QString kWebDataMarker = QStringLiteral("*webdata*");

// What the results page may load: pictures from the web and its own inline
// styles; no scripts, frames, forms or other sources.
inline const QString kResultsPagePolicy = QStringLiteral(
    "default-src 'none'; img-src http: https:; style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'");

// Turns a row's picture address ("http://" + pic without any "http://" in
// it) into the address its page loads it from; by default the same.
using PictureAddressMap = QString (*)(const QString& pictureAddress);

// The eight page lines of one kept row. Every stored text is HTML-escaped;
// the picture address is "http://" + pic without any "http://" in it, put
// through mapPicture. A row with the lot's details shows them under its
// title.
QStringList resultRowLines(const ResultRow& row, PictureAddressMap mapPicture = nullptr);

// The lines of rows [first, first + count), each followed by CR LF.
QString resultRowsText(const std::vector<ResultRow>& rows, size_t first, size_t count,
                       PictureAddressMap mapPicture = nullptr);

// Text lines joined, each followed by CR LF.
QString linesText(const QStringList& lines);

// A template file's text as lines, each followed by CR LF.
QString templateText(const QString& fileText);

// Every marker in the template text replaced by the rows text.
QString replaceWebDataMarker(const QString& templateText, const QString& rowsText);

// The page with the content policy as the first element of its head.
QString withContentPolicy(const QString& page, const QString& policy = kResultsPagePolicy);

// The whole results page: template file text, rows in the order given.
QString buildResultsPage(const QString& templateFileText, const std::vector<ResultRow>& rows);

// Reads a template file as UTF-8; nothing when it cannot be read.
std::optional<QString> readTemplateFile(const QString& path);

// Replaces the file at path with the page, whole or not at all.
bool writeResultsPage(const QString& path, const QString& page, QString* error);

} // namespace quorvel
