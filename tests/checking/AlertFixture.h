#pragma once

#include "storage/Sql.h"

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A database file made from the program's template, open on this thread.
class TemplateDatabase
{
public:
    TemplateDatabase();
    ~TemplateDatabase();
    bool isOpen() const { return m_open; }
    QString path() const { return m_dir.filePath(QStringLiteral("DB.mdb")); }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// The fields of an alert row a test sets; the rest keep their defaults.
struct AlertFields
{
    QString name = QStringLiteral("Test alert");
    QString keywords = QStringLiteral("cat");
    qint32 searchtype = 0;
    SqlValue startedwithin = qint32(0);  // a null QString stores NULL
    QString category;
    bool usecategory = false;
    bool searchdesc = false;
    bool misspellings = false;
    bool listedpaypal = false;
    QString minPrice;
    QString maxPrice;
    QString country = QStringLiteral("United States");
    bool audio = false;
};

// Inserts the alert and returns its id (0 on failure).
qint32 InsertAlert(const AlertFields& fields);

} // namespace quorvel::test
