/*
 * Matches a seller by the shown name or the user id; an empty field matches nothing.
 */
#include "ListingDetails.h"

namespace quorvel::service {

bool ListingDetails::sellerIs(const QString& nameOrId) const
{
    return (!seller.isEmpty() && seller.compare(nameOrId, Qt::CaseInsensitive) == 0)
           || (!sellerUserId.isEmpty() && sellerUserId.compare(nameOrId, Qt::CaseInsensitive) == 0);
}

} // namespace quorvel::service
