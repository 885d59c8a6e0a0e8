/*
 * Builds the XML answer as one string: an Item per id from a loop, then the envelope around them,
 * with no state kept between calls.
 */
#include "SampleAnswer.h"

namespace quorvel::test {

QString sampleAnswer(int count, qint64 firstId, int variant)
{
    QString items;
    for (int i = 0; i < count; ++i) {
        const qint64 id = firstId + i;
        // Runs from 0 to 16 and also sets the price: i = 16 with variant 1 gives 0 bids and 0.99.
        const int bids = (i + variant) % 17;
        items += QStringLiteral(
                     "<Item><ItemID>%1</ItemID><Title>Wholesale lot number %1 of assorted goods</Title>"
                     "<BidCount>%2</BidCount><ConvertedCurrentPrice currencyID=\"USD\">%2.99</ConvertedCurrentPrice>"
                     "<GalleryURL>http://pics.example.com/%1.jpg</GalleryURL>"
                     "<StartTime>2009-01-30T18:45:10.000Z</StartTime><EndTime>2009-02-01T18:45:10.000Z</EndTime>"
                     "<ViewItemURLForNaturalSearch>http://items.example.com/%1</ViewItemURLForNaturalSearch></Item>")
                     .arg(id)
                     .arg(bids);
    }
    // No percent sign is left in items, so the second arg() fills TotalItems alone.
    return QStringLiteral("<R><Timestamp>2009-01-31T18:45:10.000Z</Timestamp><Ack>Success</Ack><Build/><Version/>"
                          "<SearchResult><ItemArray>%1</ItemArray></SearchResult><TotalItems>%2</TotalItems></R>")
        .arg(items)
        .arg(count);
}

} // namespace quorvel::test
