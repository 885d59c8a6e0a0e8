// The service's keyword syntax: any query text parses, and matching it
// against any title ends without a fault. Input: the query, a line feed, the
// title (and optionally a second line feed and a description).
#include "FuzzMain.h"
#include "KeywordQuery.h"
#include "Listing.h"

using namespace quorvel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList parts = text.split(QLatin1Char('\n'));
    const auto query = service::KeywordQuery::parse(parts.value(0));
    const QByteArray title = service::normalizedWords(parts.value(1));
    const QByteArray description = service::normalizedWords(parts.value(2));
    const bool inTitle = query.matches(title);
    const bool inEither = query.matches(title, description);
    // Searching the description too never loses a match made without
    // exclusions in play.
    bool anyExclusion = false;
    for (const auto& term : query.terms())
        anyExclusion |= term.excluded;
    if (inTitle && !inEither && !anyExclusion)
        fuzz::fail("a title match was lost by searching the description as well");
    return 0;
}
