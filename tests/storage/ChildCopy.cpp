/*
 * Starts the helper process and exchanges single lines with it over its standard streams, waiting
 * at most kWaitMs at a time. Its input stays open until finish closes it, and the destructor kills
 * a helper that is still running.
 */
#include "ChildCopy.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace quorvel::test {

namespace {
constexpr int kWaitMs = 20000;
} // namespace

ChildCopy::ChildCopy(const QStringList& arguments, const QString& crashAt)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!crashAt.isEmpty())
        environment.insert(QStringLiteral("QUORVEL_TEST_CRASH_AT"), crashAt);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-provision-child"), arguments);
    m_process.waitForStarted(kWaitMs);
}

ChildCopy::~ChildCopy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

QString ChildCopy::readLine()
{
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kWaitMs))
            return {};
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString ChildCopy::ask(const QString& command)
{
    m_process.write((command + QLatin1Char('\n')).toUtf8());
    return readLine();
}

bool ChildCopy::finish(const QString& command)
{
    if (!command.isEmpty())
        m_process.write((command + QLatin1Char('\n')).toUtf8());
    // The end of input also ends a helper that is waiting for its next command.
    m_process.closeWriteChannel();
    // A helper that dies through _Exit(86) still counts as NormalExit, so callers tell its crash
    // by exitCode().
    return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit;
}

} // namespace quorvel::test
