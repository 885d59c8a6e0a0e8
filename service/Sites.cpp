/*
 * Keeps the one table of marketplace sites and finds a site in it by its number. The numbers have
 * gaps, so a number and a position in the table are two different ints: siteIndex turns the first
 * into the second, and siteById goes through siteIndex to reach the row. The table does not change
 * once built, so references and pointers into it stay good until the program exits.
 */
#include "Sites.h"

namespace quorvel::service {

const QList<SiteInfo>& allSites()
{
    // Built on the first call, with C++ making other threads wait until it is complete. A new row
    // must raise kSiteCount too, which is written by hand and matches the twelve rows here; a row
    // put in the middle shifts the position of those after it.
    static const QList<SiteInfo> sites = {
        {0,
         QStringLiteral("United States"),
         QStringLiteral("USD"),
         1.0,
         {QStringLiteral("Dallas, Texas"), QStringLiteral("Newark, New Jersey"),
          QStringLiteral("Los Angeles, California"), QStringLiteral("Miami, Florida"),
          QStringLiteral("Chicago, Illinois")}},
        {2,
         QStringLiteral("Canada"),
         QStringLiteral("CAD"),
         1.36,
         {QStringLiteral("Toronto, Ontario"), QStringLiteral("Vancouver, British Columbia"),
          QStringLiteral("Calgary, Alberta")}},
        {3,
         QStringLiteral("United Kingdom"),
         QStringLiteral("GBP"),
         0.79,
         {QStringLiteral("Manchester"), QStringLiteral("Birmingham"), QStringLiteral("London"),
          QStringLiteral("Leeds")}},
        {15,
         QStringLiteral("Australia"),
         QStringLiteral("AUD"),
         1.52,
         {QStringLiteral("Sydney, NSW"), QStringLiteral("Melbourne, VIC"), QStringLiteral("Brisbane, QLD")}},
        {71,
         QStringLiteral("France"),
         QStringLiteral("EUR"),
         0.92,
         {QStringLiteral("Paris"), QStringLiteral("Lyon"), QStringLiteral("Marseille")}},
        {100,
         QStringLiteral("eBay Motors"),
         QStringLiteral("USD"),
         1.0,
         {QStringLiteral("Detroit, Michigan"), QStringLiteral("Houston, Texas"), QStringLiteral("Phoenix, Arizona")}},
        {101,
         QStringLiteral("Italy"),
         QStringLiteral("EUR"),
         0.92,
         {QStringLiteral("Milano"), QStringLiteral("Roma"), QStringLiteral("Napoli")}},
        {123,
         QStringLiteral("Belgium"),
         QStringLiteral("EUR"),
         0.92,
         {QStringLiteral("Antwerpen"), QStringLiteral("Bruxelles"), QStringLiteral("Gent")}},
        {186,
         QStringLiteral("Spain"),
         QStringLiteral("EUR"),
         0.92,
         {QStringLiteral("Madrid"), QStringLiteral("Barcelona"), QStringLiteral("Valencia")}},
        {201,
         QStringLiteral("Hong Kong"),
         QStringLiteral("HKD"),
         7.8,
         {QStringLiteral("Kowloon"), QStringLiteral("Sha Tin"), QStringLiteral("Central")}},
        {203,
         QStringLiteral("India"),
         QStringLiteral("INR"),
         83.0,
         {QStringLiteral("Mumbai"), QStringLiteral("Delhi"), QStringLiteral("Bangalore")}},
        {216, QStringLiteral("Singapore"), QStringLiteral("SGD"), 1.35, {QStringLiteral("Singapore")}},
    };
    return sites;
}

int siteIndex(int id)
{
    const QList<SiteInfo>& sites = allSites();
    for (int i = 0; i < sites.size(); ++i) {
        // The first match wins, so numbers must be unique. Site 71 is found at position 4, whereas
        // 4 itself is no site number and gives -1.
        if (sites.at(i).id == id)
            return i;
    }
    return -1;
}

const SiteInfo* siteById(int id)
{
    const int index = siteIndex(id);
    return index < 0 ? nullptr : &allSites().at(index);
}

} // namespace quorvel::service
