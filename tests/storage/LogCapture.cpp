/*
 * Takes over Qt's message handler while a LogCapture lives and stores the messages whose category
 * starts with "quorvel.". Qt's handler is a plain function, so it finds the object through
 * g_active; one capture at a time is therefore the rule. Messages may arrive from several threads,
 * and m_mutex guards the list.
 */
#include "LogCapture.h"

#include "base/Logging.h"

#include <atomic>

namespace quorvel::test {

namespace {
std::atomic<LogCapture*> g_active{nullptr};
} // namespace

LogCapture::LogCapture()
{
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    setLoggingEnabled(true);
}

LogCapture::~LogCapture()
{
    setLoggingEnabled(false);
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogCapture* capture = g_active.load();
    if (!capture)
        return;
    if (!context.category || !QByteArray(context.category).startsWith("quorvel.")) {
        // Qt's own warnings still reach the test output.
        if (capture->m_previous)
            capture->m_previous(type, context, text);
        return;
    }
    QMutexLocker lock(&capture->m_mutex);
    capture->m_messages << text;
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList LogCapture::startingWith(const QString& prefix) const
{
    QStringList found;
    // Searches the list that messages() returned, so the lock is already released during the
    // search.
    for (const QString& message : messages()) {
        if (message.startsWith(prefix))
            found << message;
    }
    return found;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

} // namespace quorvel::test
