#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace quorvel::test {

// A stored result as the check writes it; times are kept as local time texts.
struct StoredResult
{
    qint32 parent = 1;
    QVariant ebayid;
    QVariant localST;
    QVariant localET;
    QVariant title = QStringLiteral("Lot of 50 pens");
    QVariant itemurl = QStringLiteral("http://127.0.0.1/item");
    QVariant price = QStringLiteral("12.50");
    QVariant buynow;
    QVariant currency = QStringLiteral("USD");
    QVariant bidcount = QStringLiteral("3");
    QVariant status = QStringLiteral("seen");
    QVariant pic;
};

// A real database made from the program's template in a temporary folder,
// open for the calling thread.
class ResultsDatabase
{
public:
    ResultsDatabase();
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    bool isOpen() const { return m_open; }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    bool insert(const StoredResult& result);
    void clear();

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// The local time text the check stores for a moment.
QString LocalTimeText(const QDateTime& moment);

} // namespace quorvel::test
