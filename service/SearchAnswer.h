#pragma once

#include "ListingSearch.h"
#include "SearchRequest.h"

#include <QByteArray>
#include <QString>

namespace quorvel::service {

// The search answer as the program reads it: the first child of the root is
// Timestamp, the fifth is the result group holding one list of Item
// elements, and TotalItems is a child of the root. baseUrl ("http://host:port")
// prefixes the picture and item addresses.
QByteArray writeSearchAnswer(const SearchOutcome& outcome, const SearchCriteria& criteria, qint64 nowMs,
                             const QString& baseUrl, const CategoryTree& tree);

// The error answer: Timestamp first, then an Errors element with
// ShortMessage, LongMessage, ErrorCode and SeverityCode.
QByteArray writeErrorAnswer(const ServiceError& error, qint64 nowMs);

// A moment in the service's time form, 2009-01-31T18:45:10.000Z.
QString serviceTime(qint64 ms);

// The text without the characters XML 1.0 cannot carry (most control
// characters, lone surrogates), so outside text never breaks the answer.
QString xmlSafe(const QString& text);

// Addresses the answers point at.
QString itemPageUrl(const QString& baseUrl, qint64 itemId);
QString pictureUrl(const QString& baseUrl, qint64 itemId);

} // namespace quorvel::service
