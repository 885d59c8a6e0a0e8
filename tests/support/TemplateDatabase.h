#pragma once

#include "storage/SqlValue.h"

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A fresh copy of the program's template database in a temporary folder,
// open as the program's database for as long as the object lives.
class TemplateDatabase
{
public:
    TemplateDatabase();
    ~TemplateDatabase();
    TemplateDatabase(const TemplateDatabase&) = delete;
    TemplateDatabase& operator=(const TemplateDatabase&) = delete;

    bool isOpen() const { return m_open; }
    QString path() const { return m_dir.filePath(QStringLiteral("DB.mdb")); }
    // The folder holding it, ending in a separator like the data folder.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// The fields of an alert row a test sets; the rest keep their defaults.
struct AlertFields
{
    QString name = QStringLiteral("Test alert");
    QString keywords = QStringLiteral("cat");
    qint32 searchType = 0;
    SqlValue timeWindow = qint32(0); // a null QString stores NULL
    QString categoryId;
    bool useCategory = false;
    bool automaticMode = false;
    qint32 intervalCode = 0;
    bool searchDescriptions = false;
    bool includeMisspellings = false;
    bool paypalOnly = false;
    QString minPrice;
    QString maxPrice;
    QString site = QStringLiteral("United States");
    bool playSound = false;
};

// Inserts the alert and returns its id (0 on failure).
qint32 insertAlert(const AlertFields& fields);

// An alert as the add command leaves it: a name, maybe keywords and an
// automatic mode, everything else unset.
qint32 insertAlert(const QString& name, const QString& keywords = {}, bool eautomatic = false, qint32 automatic = 0);

} // namespace quorvel::test
