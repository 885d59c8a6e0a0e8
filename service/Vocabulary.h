#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::service {

// A kind of goods sold in lots: the department it is listed under, its
// products (each becomes a second-level category of that department), the
// brands seen in its titles and a typical price of one unit in US dollars.
struct ProductFamily
{
    QString department;
    QStringList products;
    QStringList brands;
    double unitPriceUsd;
    bool motorsOnly;
};

const QList<ProductFamily>& productFamilies();

// Departments without a product family of their own: they fill the category
// tree so it looks like a whole marketplace.
const QList<QPair<QString, QStringList>>& otherDepartments();

// Words for titles and descriptions.
const QStringList& conditions();
const QStringList& titleExtras();
const QList<int>& lotSizes();
// Words the category tree builds deeper levels from.
const QStringList& categoryAdjectives();
const QStringList& categoryNouns();

} // namespace quorvel::service
