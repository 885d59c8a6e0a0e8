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

// What a load found: the kept rows, and whether their page was written.
struct LoadedResults
{
    ResultsRequest request;
    std::vector<ResultRow> rows;
    bool pageWritten = false;
    QString pageError;
};

// Reads the kept rows and writes their page, on the calling thread.
LoadedResults loadResultsAndPage(const ResultsRequest& request);

// Runs loadResultsAndPage on a thread of its own, one load at a time, and
// reports on the thread that made it. Reading thousands of rows out of a
// large file takes longer than a window may stand still. A request made
// while a load runs waits in place of any earlier waiting one, and only the
// newest request is reported: a user running down the alert list with the
// arrow keys gets the alert they stop at, not every one they passed.
class ResultsLoader : public QObject
{
    Q_OBJECT
public:
    using Report = std::function<void(LoadedResults)>;

    explicit ResultsLoader(Report report, QObject* parent = nullptr);
    // Waits for a running load; nothing more is reported.
    ~ResultsLoader() override;

    void request(ResultsRequest request);
    // Nothing asked so far is reported.
    void cancel();

private:
    void startWaiting();
    void finished(quint64 serial, LoadedResults loaded);

    Report m_report;
    std::unique_ptr<QThread> m_thread;
    std::optional<ResultsRequest> m_waiting;
    // The serial of the newest request; a load reports only under it.
    quint64 m_serial = 0;
};

} // namespace quorvel
