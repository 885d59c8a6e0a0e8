/*
 * Keeps the table of item conditions, each an id with the names it goes by, and answers whether an
 * id is in it. The table is built on the first call and shared by reference from then on, so
 * callers may hold on to it.
 */
#include "Conditions.h"

#include <algorithm>

namespace quorvel::service {

const QList<Condition>& allConditions()
{
    static const QList<Condition> list = {
        {1000,
         {QStringLiteral("New"), QStringLiteral("Brand New"), QStringLiteral("New/Factory Sealed"),
          QStringLiteral("New with tags"), QStringLiteral("New with box")}},
        {1500,
         {QStringLiteral("Open box"), QStringLiteral("New other (see details)"), QStringLiteral("New without tags")}},
        {1750, {QStringLiteral("New with defects")}},
        {2000, {QStringLiteral("Certified - Refurbished"), QStringLiteral("Manufacturer refurbished")}},
        {2010, {QStringLiteral("Excellent - Refurbished")}},
        {2020, {QStringLiteral("Very Good - Refurbished")}},
        {2030, {QStringLiteral("Good - Refurbished")}},
        {2500, {QStringLiteral("Seller refurbished"), QStringLiteral("Remanufactured")}},
        {2750, {QStringLiteral("Like New")}},
        {3000, {QStringLiteral("Used"), QStringLiteral("Pre-owned")}},
        {4000, {QStringLiteral("Very Good")}},
        {5000, {QStringLiteral("Good")}},
        {6000, {QStringLiteral("Acceptable")}},
        {7000, {QStringLiteral("For parts or not working")}},
    };
    return list;
}

// Only an exact id counts: 1500 is found, while 1600 is not, though it lies between two listed
// ids. The scan is linear, which a table this short allows.
bool isConditionId(int id)
{
    const QList<Condition>& list = allConditions();
    return std::any_of(list.begin(), list.end(), [id](const Condition& c) { return c.id == id; });
}

} // namespace quorvel::service
