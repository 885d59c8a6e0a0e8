#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A fresh copy of the template database in a temporary folder, open as the
// program's database for as long as the object lives.
class TemplateDatabase
{
public:
    TemplateDatabase();
    ~TemplateDatabase();
    TemplateDatabase(const TemplateDatabase&) = delete;
    TemplateDatabase& operator=(const TemplateDatabase&) = delete;

    bool isOpen() const { return m_open; }
    QString path() const;
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// The number of rows of `table` in the database file at `path`, read on a
// connection of its own; -1 when the file cannot be read as a database.
int CountRows(const QString& path, const QString& table);

// The result of "PRAGMA integrity_check" on the file at `path`.
QString IntegrityOf(const QString& path);

} // namespace quorvel::test
