#pragma once

// Shared helpers of the service tests: listings built by hand, signed search
// keys as the program sends them, and a fixed clock.

#include "CategoryTree.h"
#include "Listing.h"
#include "SearchRequest.h"
#include "Signature.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace quorvel::service::test {

// 2024-03-01T12:00:00Z, the moment every fixture is built around.
inline qint64 fixedNow()
{
    return QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

inline constexpr qint64 kMinute = 60 * 1000;
inline constexpr qint64 kHour = 60 * kMinute;

// A running US listing with the given title; everything else plain.
inline Listing makeListing(qint64 id, const QString& title, const QString& description = QString())
{
    Listing l;
    l.itemId = id;
    l.siteId = 0;
    l.currency = QStringLiteral("USD");
    l.title = title;
    l.description = description;
    l.startMs = fixedNow() - kHour;
    l.endMs = fixedNow() + kHour;
    l.format = ListingFormat::FixedPrice;
    l.startPrice = 10;
    l.categoryId = 0;
    l.location = QStringLiteral("Dallas, Texas");
    indexWords(l);
    return l;
}

// The keys of a search request as the program builds them: the keyword text
// in Base64, signed with the key and the page size.
inline QueryKeys signedKeys(const QString& keywords, const QString& nonce = QStringLiteral("123456"),
                            const QString& pageSize = QStringLiteral("100"))
{
    const QString query = QString::fromLatin1(keywords.toUtf8().toBase64());
    QueryKeys keys;
    keys.insert(QStringLiteral("query"), query);
    keys.insert(QStringLiteral("descriptionSearch"), QStringLiteral("False"));
    keys.insert(QStringLiteral("siteID"), QStringLiteral("0"));
    keys.insert(QStringLiteral("maxEntries"), pageSize);
    keys.insert(QStringLiteral("itemSort"), QStringLiteral("EndDate"));
    keys.insert(QStringLiteral("itemType"), QStringLiteral("AllItemTypes"));
    keys.insert(QStringLiteral("securityHash"), requestSignature(query, nonce, pageSize));
    keys.insert(QStringLiteral("securityKey"), nonce);
    return keys;
}

// The keys as a percent-encoded query string.
inline QByteArray encodeKeys(const QueryKeys& keys)
{
    QByteArray out;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return out;
}

// A small tree: two departments, one with two levels below it.
//   1 Electronics > 2 Audio > 3 Players, 4 Speakers; 5 Books (leaf)
inline CategoryTree smallTree()
{
    const auto make = [](int id, int parent, int level, const char* name, bool leaf) {
        Category c;
        c.id = id;
        c.parentId = parent;
        c.level = level;
        c.name = QString::fromUtf8(name);
        c.leaf = leaf;
        return c;
    };
    return CategoryTree({make(3, 2, 3, "Players", true), make(1, 1, 1, "Electronics", false),
                         make(5, 5, 1, "Books", true), make(2, 1, 2, "Audio", false), make(4, 2, 3, "Speakers", true)});
}

} // namespace quorvel::service::test
