#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A fresh database file written from the template and opened, for the life
// of the object.
class FreshDatabase
{
public:
    FreshDatabase();
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    bool isOpen() const { return m_open; }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// Adds an alert row straight to the database and gives its id.
qint32 InsertAlert(const QString& name, const QString& keywords = {}, bool eautomatic = false,
                   qint32 automatic = 0);

} // namespace quorvel::test
