/*
 * Opens a scratch copy of the template database as the program's own and adds alert rows for
 * tests. The inserts name no database, so one must be open before they run.
 */
#include "TemplateDatabase.h"

#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "storage/Template.h"

namespace quorvel::test {

TemplateDatabase::TemplateDatabase()
{
    // The copy must be written before it can be opened; if writing fails, the open is skipped and
    // isOpen() gives false.
    m_open = writeResourceToFile(path(), kTemplateResource) && database::open(path());
}

TemplateDatabase::~TemplateDatabase()
{
    // This runs before m_dir is destroyed, so the database is closed before its folder is removed.
    database::close();
}

qint32 insertAlert(const AlertFields& f)
{
    SqlQuery query;
    // The values stand in the order of the columns, :S0 to :S14; a new column needs its place in
    // all three lists.
    sqlExec(query,
            QStringLiteral("INSERT INTO alerts (name,keywords,searchtype,startedwithin,category,usecategory,"
                           "Eautomatic,automatic,searchdesc,misspellings,listedpaypal,minPrice,maxPrice,"
                           "country,audio) "
                           "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12,:S13,:S14)"),
            {f.name, f.keywords, f.searchType, f.timeWindow, f.categoryId, f.useCategory, f.automaticMode,
             f.intervalCode, f.searchDescriptions, f.includeMisspellings, f.paypalOnly, f.minPrice, f.maxPrice, f.site,
             f.playSound});
    sqlSelect(query, QStringLiteral("SELECT max(id) AS id FROM alerts"));
    return query.integer(QStringLiteral("id"));
}

qint32 insertAlert(const QString& name, const QString& keywords, bool eautomatic, qint32 automatic)
{
    AlertFields fields;
    fields.name = name;
    fields.keywords = keywords;
    fields.automaticMode = eautomatic;
    fields.intervalCode = automatic;
    // A null string here takes the place of the default site, United States.
    fields.site = QString();
    return insertAlert(fields);
}

} // namespace quorvel::test
