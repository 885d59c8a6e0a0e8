#pragma once

#include "alerts/AlertFilters.h"

#include <QString>

namespace quorvel {

inline constexpr int kPageSize = 100;

// The request one check sends, and what the response processing needs of it.
struct CheckRequest
{
    QString url; // the complete request address
    QString queryValue; // the Base64 text sent as "query" (unencoded)
    QString nonce; // the "securityKey" value (unencoded)
    qint64 timeWindow = 0; // seconds an item's time may lie from now
    bool buyItNow = false;
    int pageSize = kPageSize;
    QString category; // the category sent, empty when none
    bool audio = false; // the alert asks for its sound
    bool priceDrops = false; // the alert asks to be told of price drops
    bool refused = false; // no keywords and no category: nothing is sent
    AlertFilters filters; // what the alert asks of a lot beyond its options
};

// Seconds of the time window stored as the alert's "startedwithin" code;
// codes outside 0..5 and an empty value stand for 290 days ("Anytime").
qint64 timeWindowSeconds(const QString& timeWindowText);

// The marketplace site number of one of the twelve country names (exact,
// letter case included); empty for any other text.
QString siteIdOf(const QString& country);

// SHA-1 of the text's bytes as 40 lower-case hexadecimal digits.
QString sha1Hex(const QString& text);

// The request signature: the hash of the nonce followed by the hash of the
// query value, the nonce and the page size.
QString searchSignature(const QString& queryValue, const QString& nonce, int pageSize);

// The keywords trimmed, between the edition's phrase and its excluded word.
QString decoratedKeywords(const QString& keywords);

// The keys of an alert's filters, each "&key=value" percent-encoded, in a
// fixed order after every other key: itemDetails when the alert reads the
// lots' details, then each filter that is set. Empty for an alert without
// any, whose request stays as it was.
QString filterKeys(const AlertFilters& filters);

// Reads the alert and builds its search request. Every value is
// percent-encoded in the address; queryValue and the signature keep the
// unencoded texts. Changes nothing in the database.
CheckRequest buildSearchRequest(qint32 alertId, const QString& keywords);

} // namespace quorvel
