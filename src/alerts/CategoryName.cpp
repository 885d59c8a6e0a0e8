/*
 * Looks up a category's name with one bound query per call; an empty id is answered without a
 * query.
 */
#include "alerts/CategoryName.h"

#include "storage/SqlQuery.h"

namespace quorvel {

QString categoryNameOf(const QString& categoryId)
{
    if (categoryId.isEmpty())
        return {};
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT cName FROM categories WHERE cEBID=:S0"), {categoryId});
    return query.eof() ? QString() : query.text(QStringLiteral("cName"));
}

} // namespace quorvel
