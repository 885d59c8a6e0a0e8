#pragma once

#include "KeywordQuery.h"
#include "ListingFilters.h"

#include <QHash>
#include <QString>
#include <optional>
#include <variant>

namespace quorvel::service {

enum class ItemTypeFilter { All, AuctionsOnly, FixedPriceOnly };
enum class SortOrder { NewlyListed, EndingSoonest, PriceLowest, PriceHighest, BestMatch };

inline constexpr int kMaxEntriesPerPage = 100;
// Longest query text accepted; a check's query, spelling variants included,
// stays far below it.
inline constexpr int kMaxQueryLength = 32 * 1024;

struct SearchCriteria
{
    QString keywordText;
    KeywordQuery keywords;
    bool searchDescription = false;
    int siteId = 0;
    std::optional<double> priceMin;
    std::optional<double> priceMax;
    bool payPalOnly = false;
    ItemTypeFilter itemType = ItemTypeFilter::All;
    SortOrder sort = SortOrder::EndingSoonest;
    std::optional<int> categoryId;
    int maxEntries = kMaxEntriesPerPage;
    ListingFilters filters;
    // Who asks (the client's address, set by the server): the share of the
    // day's marketplace calls is counted by it.
    QString asker;
};

// What the error answer carries.
struct ServiceError
{
    QString errorCode;
    QString shortMessage;
    QString longMessage;
    QString severity = QStringLiteral("Error");
};

// Error codes of the search answer.
namespace error_codes {
inline const QString kMissingParameter = QStringLiteral("10");
inline const QString kBadSignature = QStringLiteral("11");
inline const QString kBadQuery = QStringLiteral("12");
inline const QString kBadValue = QStringLiteral("13");
inline const QString kTooLarge = QStringLiteral("14");
} // namespace error_codes

using QueryKeys = QHash<QString, QString>;

// Splits a raw query string at "&" and "=" and percent-decodes keys and
// values. A "+" stays a plus sign: Base64 text is sent with its "+" as it is.
// A key given twice keeps its last value.
QueryKeys decodeQueryKeys(const QByteArray& rawQuery);

// Checks the request (keys present, signature, query decodable, values
// valid) and turns it into search criteria, or says what is wrong.
std::variant<SearchCriteria, ServiceError> parseSearchRequest(const QueryKeys& keys);

} // namespace quorvel::service
