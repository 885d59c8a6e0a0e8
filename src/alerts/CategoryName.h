#pragma once

#include <QString>

namespace quorvel {

// The name of the marketplace category with this id (cEBID), or an empty
// text when the id is empty or not in the categories table.
QString categoryNameOf(const QString& categoryId);

} // namespace quorvel
