#pragma once

#include "CategoryTree.h"
#include "Listing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel::service {

// The small web pages of the two hosts. Every outside text is HTML-escaped.
QByteArray ItemPage(const std::optional<Listing>& listing, qint64 nowMs, const CategoryTree& tree);
QByteArray TutorialPage();
QByteArray RecommendedLinksPage();
QByteArray SharePage();
QByteArray DonatePage();
QByteArray IndexPage();
QByteArray NotFoundPage(const QString& path);

} // namespace quorvel::service
