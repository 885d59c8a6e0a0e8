#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace quorvel {

// A connection of its own to a database file, for work beside the program's
// connections (checks, salvage); closed and removed when the object goes.
// It never waits on a lock another connection holds.
class PrivateConnection
{
public:
    explicit PrivateConnection(const QString& path, bool readOnly = false);
    ~PrivateConnection();
    PrivateConnection(const PrivateConnection&) = delete;
    PrivateConnection& operator=(const PrivateConnection&) = delete;

    bool isOpen() const;
    QString error() const { return m_error; }
    QSqlDatabase db() const;

private:
    QString m_name;
    QString m_error;
};

// SQLite's primary result code of a failed statement, from its extended one.
int sqliteCode(const QSqlError& error);

inline constexpr int kSqliteError = 1;
inline constexpr int kSqliteBusy = 5;
inline constexpr int kSqliteLocked = 6;
inline constexpr int kSqliteInterrupt = 9;
inline constexpr int kSqliteCorrupt = 11;
inline constexpr int kSqliteNotADatabase = 26;

} // namespace quorvel
