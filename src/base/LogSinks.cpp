/*
 * Routes Qt's message stream into one active sink, either a size-capped pair of files or a TCP
 * connection. install() puts the sink in place and hooks handleMessage into Qt; from then on
 * messages are formatted and written under the state's mutex, and Qt's own also go on to the
 * handler that was there before. stopLog() takes this apart again, and install() runs it first,
 * because otherwise handleMessage would be saved as its own predecessor and call itself without
 * end.
 */
#include "base/LogSinks.h"

#include "base/Logging.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <memory>

namespace quorvel {

namespace {

constexpr qint64 kTcpBacklogMaxBytes = 1024 * 1024;
constexpr int kTcpRetryDelayMs = 3000;

class LogSink
{
public:
    virtual ~LogSink() = default;
    // Called with the sink lock held, from any thread.
    virtual void write(const QByteArray& line) = 0;
};

// The log is two files, the current one and the one before it, each at most
// half the cap, so that together they never pass it.
class FileLogSink final : public LogSink
{
public:
    // With a cap of 4 MiB each of the two files may hold 2 MiB.
    FileLogSink(const QString& path, qint64 maxBytes) : m_file(path), m_fileMaxBytes(maxBytes / 2) { }

    bool open()
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        // Files of an earlier run may have been allowed to grow larger.
        if (m_file.size() > m_fileMaxBytes)
            startAfresh();
        if (QFileInfo(previousPath()).size() > m_fileMaxBytes)
            QFile::remove(previousPath());
        // startAfresh() may have failed to reopen the file, so the answer is taken from its state
        // now.
        return m_file.isOpen();
    }

    void write(const QByteArray& line) override
    {
        // A line longer than a whole file is cut to the file's limit, so that even a single entry
        // cannot break the cap.
        const QByteArray text = line.left(m_fileMaxBytes);
        if (m_file.size() + text.size() > m_fileMaxBytes)
            startAfresh();
        if (!m_file.isOpen())
            return;
        m_file.write(text);
        // Flushed after each entry, so the last ones before a crash are in the file.
        m_file.flush();
    }

private:
    QString previousPath() const { return m_file.fileName() + QStringLiteral(".1"); }

    // The full file moves aside so the newest entries are always kept.
    void startAfresh()
    {
        const QString previous = previousPath();
        m_file.close();
        // QFile::rename does not overwrite, so the older file has to go first. Should the rename
        // fail, Truncate below still empties the current file and the cap holds.
        QFile::remove(previous);
        QFile::rename(m_file.fileName(), previous);
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    QFile m_file;
    const qint64 m_fileMaxBytes;
};

// The socket lives on a thread of its own, so a slow or absent viewer never
// holds up the thread that logs.
class TcpLogSink final : public LogSink
{
public:
    TcpLogSink(const QString& host, quint16 port) : m_host(host), m_port(port)
    {
        m_thread.setObjectName(QStringLiteral("log sender"));
        m_thread.start();
        // An object without a parent, as only such a one can change threads. Calls invoked on it
        // run on m_thread, which is how all the socket work gets there.
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }

    ~TcpLogSink() override
    {
        // Queued behind the lines already handed over, so those are sent first. Blocking, because
        // the socket must be deleted on its own thread before that thread ends; the wait for
        // unsent bytes is limited to half a second.
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
                    m_socket->waitForBytesWritten(500);
                // Its socket notifiers belong to this thread.
                delete m_socket;
                m_socket = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void write(const QByteArray& line) override
    {
        // What the socket itself reports must not feed back into it.
        if (QThread::currentThread() == &m_thread)
            return;
        QMetaObject::invokeMethod(
            m_context.get(), [this, line] { send(line); }, Qt::QueuedConnection);
    }

private:
    void send(const QByteArray& line)
    {
        if (!m_socket)
            createSocket();
        // Connected, a line is written unless 1 MiB is already waiting to go out. Unconnected, a
        // line is dropped until the retry time has passed; the first one after it starts a
        // connection and becomes the new backlog. In between, while connecting, lines gather in
        // the backlog up to 1 MiB and those that do not fit are dropped.
        switch (m_socket->state()) {
        case QAbstractSocket::ConnectedState:
            if (m_socket->bytesToWrite() < kTcpBacklogMaxBytes)
                m_socket->write(line);
            break;
        case QAbstractSocket::UnconnectedState:
            if (!m_retryAt.hasExpired())
                break;
            m_backlog = line;
            m_socket->connectToHost(m_host, m_port);
            break;
        default:
            if (m_backlog.size() + line.size() <= kTcpBacklogMaxBytes)
                m_backlog += line;
            break;
        }
    }

    void createSocket()
    {
        m_socket = new QTcpSocket(m_context.get());
        QObject::connect(m_socket, &QTcpSocket::connected, m_context.get(), [this] {
            m_socket->write(m_backlog);
            m_backlog.clear();
        });
        // Starts the pause: after a failure, lines of the next 3 seconds are dropped, then the
        // next line tries again. abort() brings the socket back to the unconnected state, which
        // send() needs to see for that.
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_context.get(), [this] {
            m_backlog.clear();
            m_retryAt.setRemainingTime(kTcpRetryDelayMs);
            m_socket->abort();
        });
    }

    const QString m_host;
    const quint16 m_port;
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    // Touched only on m_thread.
    QTcpSocket* m_socket = nullptr;
    QByteArray m_backlog;
    // Expired from the beginning, so the very first line connects at once.
    QDeadlineTimer m_retryAt{0};
};

struct LogState
{
    QMutex mutex;
    std::unique_ptr<LogSink> sink;
    QtMessageHandler previous = nullptr;
};

LogState& logState()
{
    // Created on first use, so it is ready however early a message arrives.
    static LogState state;
    return state;
}

// Set while this thread is inside the sink. A message raised there would otherwise lock the same
// non-recursive mutex again and hang. It skips the sink instead, and as previous stays null, one
// from Qt goes to stderr.
thread_local bool t_inHandler = false;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

QByteArray formatLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += levelName(type);
    line += " [";
    line += context.category ? context.category : "default";
    line += "] ";
    line += message.toUtf8();
    line += '\n';
    return line;
}

bool isProgramCategory(const QMessageLogContext& context)
{
    // The 8 characters include the dot: "quorvel.net" matches, "qt.network" does not. A message
    // without a category counts as Qt's.
    return context.category && qstrncmp(context.category, "quorvel.", 8) == 0;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& state = logState();
    QtMessageHandler previous = nullptr;
    if (!t_inHandler) {
        t_inHandler = true;
        QMutexLocker lock(&state.mutex);
        if (state.sink)
            state.sink->write(formatLine(type, context, message));
        // Copied under the lock but called after it is released, so a slow console does not hold
        // up other threads.
        previous = state.previous;
        t_inHandler = false;
    }
    // The program's own entries belong to the sink only; Qt's messages still
    // reach the console as before.
    if (isProgramCategory(context))
        return;
    if (previous)
        previous(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

void install(std::unique_ptr<LogSink> sink)
{
    stopLog();
    {
        LogState& state = logState();
        QMutexLocker lock(&state.mutex);
        state.sink = std::move(sink);
        // Hooked in under the lock: a message arriving on another thread at this moment waits
        // until the previous handler is stored.
        state.previous = qInstallMessageHandler(handleMessage);
    }
    setLoggingEnabled(true);
}

} // namespace

bool startFileLog(const QString& path, qint64 maxBytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto sink = std::make_unique<FileLogSink>(path, maxBytes);
    // Opened before install() is called, so a failure leaves everything as it was, a sink already
    // running included.
    if (!sink->open())
        return false;
    install(std::move(sink));
    return true;
}

void startTcpLog(const QString& host, quint16 port)
{
    install(std::make_unique<TcpLogSink>(host, port));
}

void stopLog()
{
    setLoggingEnabled(false);
    // Declared ahead of the locked block so that it is destroyed after the unlock. The sender
    // thread may itself log while it winds down and needs the mutex for that; waiting for it with
    // the mutex held would never end.
    std::unique_ptr<LogSink> sink;
    {
        LogState& state = logState();
        QMutexLocker lock(&state.mutex);
        if (!state.sink)
            return;
        qInstallMessageHandler(state.previous);
        state.previous = nullptr;
        sink = std::move(state.sink);
    }
    // Destroyed outside the lock: the TCP sink waits for its thread.
}

bool logActive()
{
    LogState& state = logState();
    QMutexLocker lock(&state.mutex);
    return state.sink != nullptr;
}

} // namespace quorvel
