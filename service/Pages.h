#pragma once

#include "CategoryTree.h"
#include "Listing.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::service {

// The small web pages of the two hosts. Every outside text is HTML-escaped.
QByteArray itemPage(const std::optional<Listing>& listing, qint64 nowMs, const CategoryTree& tree);
QByteArray tutorialPage();
QByteArray recommendedLinksPage();
QByteArray sharePage();
QByteArray donatePage();
QByteArray indexPage();
QByteArray notFoundPage(const QString& path);

} // namespace quorvel::service
