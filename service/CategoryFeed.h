#pragma once

#include "CategoryTree.h"

#include <QByteArray>
#include <QString>

namespace quorvel::service {

// The category listing as the import reads it: the fifth child of the root
// is the list of Category elements, each with its twelve child elements.
QByteArray writeCategoryXml(const CategoryTree& tree, qint64 nowMs);

// A ZIP archive holding one file; empty on failure.
QByteArray zipOneFile(const QString& fileName, const QByteArray& contents);

// The feed as served: a ZIP holding "cats.xml".
QByteArray categoryFeedArchive(const CategoryTree& tree, qint64 nowMs);

} // namespace quorvel::service
