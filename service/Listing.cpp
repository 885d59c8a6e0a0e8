/*
 * Works out what a listing shows at a given moment and prepares its texts for word search. No
 * running state is stored: stateAt computes bids and price afresh from the listing's planned
 * outcome and the clock. The word fields are plain copies made by normalizedWords, so indexWords
 * has to run again after a text changes.
 */
#include "Listing.h"

#include <algorithm>
#include <cmath>

namespace quorvel::service {

ListingState stateAt(const Listing& listing, qint64 nowMs)
{
    if (listing.reportedState)
        return *listing.reportedState;
    ListingState state;
    if (listing.format == ListingFormat::FixedPrice) {
        state.currentPrice = listing.startPrice;
        state.buyItNowPrice = listing.startPrice;
        return state;
    }
    // At least 1 ms, so equal start and end times cannot divide by zero.
    const double span = double(std::max<qint64>(1, listing.endMs - listing.startMs));
    const double progress = std::clamp(double(nowMs - listing.startMs) / span, 0.0, 1.0);
    // Squaring the progress holds bids back: with 10 final bids, half the time gives floor(10 *
    // 0.25) = 2 bids, and a price going from 1.00 to 11.00 then stands at 3.00.
    state.bidCount = int(std::floor(listing.finalBids * progress * progress));
    const double share = listing.finalBids > 0 ? double(state.bidCount) / listing.finalBids : 0.0;
    state.currentPrice = std::round((listing.startPrice + (listing.finalPrice - listing.startPrice) * share) * 100)
                         / 100;
    if (listing.format == ListingFormat::AuctionWithBuyItNow && state.bidCount == 0)
        state.buyItNowPrice = listing.buyItNowPrice;
    return state;
}

bool isActive(const Listing& listing, qint64 nowMs)
{
    return listing.startMs <= nowMs && nowMs < listing.endMs;
}

void indexWords(Listing& listing)
{
    listing.titleWords = normalizedWords(listing.title);
    listing.descriptionWords = normalizedWords(listing.description);
}

QByteArray normalizedWords(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char(' '));
    // Starts true because the leading space is already there; text without letters or digits gives
    // a single space.
    bool spaced = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Plain ASCII first: nearly every title is, and it is the hot path.
        const bool asciiWord = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (asciiWord || (u >= u'A' && u <= u'Z')) {
            out.append(asciiWord ? c : QChar(char16_t(u + 32)));
            spaced = false;
        } else if (u >= 0x80 && c.isLetterOrNumber()) {
            out.append(c.toLower());
            spaced = false;
        } else if (!spaced) {
            out.append(QLatin1Char(' '));
            spaced = true;
        }
    }
    if (!spaced)
        out.append(QLatin1Char(' '));
    return out.toUtf8();
}

} // namespace quorvel::service
