#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::service {

// The marketplace's item conditions. Searches compare their ids, never
// their names: one id goes by several names ("New", "Brand New",
// "New/Factory Sealed").
struct Condition
{
    int id;
    QStringList names; // the first is the usual one
};

const QList<Condition>& allConditions();
bool isConditionId(int id);

} // namespace quorvel::service
