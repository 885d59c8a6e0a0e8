#pragma once

#include "results/ResultsQuery.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace quorvel {

// What one results load reads and where it writes the page.
struct ResultsRequest
{
    qint32 alertId = 0;
    QString alertName;
    bool buyItNow = false;
    qint64 window = 0; // seconds
    QDateTime now;
    QString templateText;
    QString pagePath;
};

// What a load found: the kept rows, shared with the page being written.
struct LoadedResults
{
    ResultsRequest request;
    std::shared_ptr<const std::vector<ResultRow>> rows;
};

// Whether the load's results page was written, and why not.
struct WrittenPage
{
    bool written = false;
    QString error;
};

// Runs a load on a thread of its own, one load at a time, and reports on
// the thread that made it: first the kept rows, as soon as they are read,
// then how writing their results page went. Reading thousands of rows out
// of a large file takes longer than a window may stand still, and the rows
// are shown without waiting for the page on disk. A request made while a
// load runs waits in place of any earlier waiting one, and only the newest
// request is reported: a user running down the alert list with the arrow
// keys gets the alert they stop at, not every one they passed.
class ResultsLoader : public QObject
{
    Q_OBJECT
public:
    using RowsReport = std::function<void(LoadedResults)>;
    using PageReport = std::function<void(WrittenPage)>;

    ResultsLoader(RowsReport rowsRead, PageReport pageWritten, QObject* parent = nullptr);
    // Waits for a running load; nothing more is reported.
    ~ResultsLoader() override;

    void request(ResultsRequest request);
    // Nothing asked so far is reported.
    void cancel();

private:
    void startWaiting();
    void rowsArrived(quint64 serial, LoadedResults loaded);
    void pageDone(quint64 serial, WrittenPage page);

    RowsReport m_rowsRead;
    PageReport m_pageWritten;
    std::unique_ptr<QThread> m_thread;
    std::optional<ResultsRequest> m_waiting;
    // The serial of the newest request; a load reports only under it.
    quint64 m_serial = 0;
};

} // namespace quorvel
