/*
 * Gives tests a database of their own in a temporary folder and adds alert rows without going
 * through the pane.
 */
#include "TestDatabase.h"

#include "storage/Sql.h"
#include "storage/Template.h"

namespace quorvel::test {

FreshDatabase::FreshDatabase()
{
    const QString path = m_dir.filePath(QStringLiteral("DB.mdb"));
    m_open = WriteResourceToFile(path, kTemplateResource) && Database::Open(path);
}

FreshDatabase::~FreshDatabase()
{
    // Must happen before m_dir is destroyed and removes the folder with the file.
    Database::Close();
}

qint32 InsertAlert(const QString& name, const QString& keywords, bool eautomatic, qint32 automatic)
{
    SqlQuery query;
    SqlExec(query,
            QStringLiteral("INSERT INTO alerts (name, keywords, Eautomatic, automatic) VALUES (:S0, :S1, :S2, :S3)"),
            {name, keywords, eautomatic, automatic});
    // Found by name, so the name must be unique for the id to be the new row's.
    SqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    return query.eof() ? 0 : query.integer(QStringLiteral("id"));
}

} // namespace quorvel::test
