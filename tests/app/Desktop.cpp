/*
 * Gives a test its own X display and works it through command-line tools. start() has to come
 * first: it launches the server, learns the display number and keeps it in m_display, which every
 * later child process and query uses. The window manager follows, and the tray if asked for.
 * Questions about windows run xprop and cut the answer out of its printed text; clicks go through
 * xdotool. The destructor stops whatever was started.
 */
#include "Desktop.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/prctl.h>

namespace quorvel::test {

namespace {

// The limit for each single wait, not for start() as a whole.
constexpr int kStartTimeoutMs = 15000;

// Polls every 50 ms and asks once more after the deadline, so a condition that comes true during
// the last sleep still counts. No event loop runs meanwhile; a condition about a QProcess has to
// call one of its waitFor functions to see any news.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

} // namespace

Desktop::~Desktop()
{
    // The tray and the window manager go before the server they draw on.
    for (auto* process : {m_tray.get(), m_windowManager.get(), m_server.get()}) {
        // Null when start() failed early or no tray was asked for.
        if (!process)
            continue;
        process->terminate();
        // Three seconds to leave politely, then a kill. The wait also returns false for a process
        // that has already ended, and kill() then does nothing.
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

// Returns without waiting for the program to come up; each caller does its own waiting and error
// report. The death signal is set in the child just before the program is loaded, and it stays in
// force afterwards.
std::unique_ptr<QProcess> Desktop::startChild(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Empty only while the server itself is started, as there is no display to name yet.
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(environment);
    // A test that dies takes its desktop with it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    return process;
}

// Suits tools that take "-display" as their first option, as xprop does. A tool that is missing or
// prints nothing within five seconds gives an empty string, which callers treat like an answer
// without the value they seek.
QString Desktop::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.start(program, QStringList{QStringLiteral("-display"), m_display} + arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool Desktop::start(QString* error, const QSize& screen)
{
    // -displayfd: the server picks a free display and writes its number.
    m_server = startChild(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Collects across reads, because the number may arrive in pieces: "1", then "2\n". Only the
    // line break shows that it is complete.
    QByteArray number;
    waitUntil(
        [&] {
            m_server->waitForReadyRead(50);
            number += m_server->readAllStandardOutput();
            return number.contains('\n');
        },
        kStartTimeoutMs);
    if (!number.contains('\n')) {
        *error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    // "5\n" becomes ":5". From here on startChild() and run() reach the new display.
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    // The window manager is up once it names its check window on the root.
    const auto managed = [this] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id"));
    };
    // A window manager that quits before it is up gets one more start; a
    // failure says what it printed.
    QString printed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // On the second attempt this replaces a process that has already ended, as the loop stops
        // while one still runs.
        m_windowManager = startChild(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The wait ends when the window manager is up or has quit; asking managed() again tells
        // the two apart.
        const bool up = waitUntil([&] { return managed() || m_windowManager->waitForFinished(0); }, kStartTimeoutMs)
                        && managed();
        if (up)
            return true;
        printed += QString::fromLocal8Bit(m_windowManager->readAllStandardError());
        // Still running but not ready after the full wait: another start would only set two window
        // managers against each other.
        if (m_windowManager->state() != QProcess::NotRunning)
            break;
    }
    *error = QStringLiteral("openbox did not start on ") + m_display + QStringLiteral(": ") + printed;
    return false;
}

bool Desktop::startTray(QString* error, TrayPlace place)
{
    QStringList arguments{QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"),
                          QStringLiteral("request")};
    if (place == TrayPlace::TopPanel)
        arguments << QStringLiteral("--edge") << QStringLiteral("top") << QStringLiteral("--height")
                  << QStringLiteral("24") << QStringLiteral("--SetDockType") << QStringLiteral("true")
                  << QStringLiteral("--SetPartialStrut") << QStringLiteral("true");
    else
        arguments << QStringLiteral("--edge") << QStringLiteral("bottom");
    m_tray = startChild(QStringLiteral("trayer"), arguments);
    // Waits for the process only, not for the tray to appear on the screen.
    if (!m_tray->waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("trayer did not start");
        return false;
    }
    return true;
}

QString Desktop::property(quint64 window, const QString& name) const
{
    const QString out = run(QStringLiteral("xprop"),
                            {QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"), name})
                            .trimmed();
    // Looked for before the colon, since a value may hold colons itself: a title such as "Lamp: 2
    // new" must come out whole.
    const qsizetype equals = out.indexOf(QLatin1String(" = "));
    if (equals >= 0)
        return out.mid(equals + 3);
    const qsizetype colon = out.indexOf(QLatin1Char(':'));
    // Output that does not begin with the property's name is some other message and gives an empty
    // string.
    return out.startsWith(name) && colon >= 0 ? out.mid(colon + 1).trimmed() : QString();
}

QString Desktop::text(quint64 window, const QString& name) const
{
    const QString value = property(window, name);
    // The length test keeps out a lone quote sign, which would pass as both the opening and the
    // closing one.
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return {};
    return value.mid(1, value.size() - 2);
}

// The state stands within several lines of text, so it is picked out by pattern; without a match
// captured(1) is empty.
QString Desktop::wmState(quint64 window) const
{
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    return state.match(property(window, QStringLiteral("WM_STATE"))).captured(1);
}

// The window manager lists x, y, width and height for each virtual desktop, one after the other.
// Only the first four numbers are read, so "0, 24, 1280, 1000" gives a rectangle 24 pixels below
// the top. Fewer than four give a null rectangle.
QRect Desktop::workArea() const
{
    const QStringList values = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                             QStringLiteral("_NET_WORKAREA")})
                                   .section(QLatin1Char('='), 1)
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (values.size() < 4)
        return {};
    return QRect(values[0].trimmed().toInt(), values[1].trimmed().toInt(), values[2].trimmed().toInt(),
                 values[3].trimmed().toInt());
}

// Does not use run(), because the display is handed to xdotool through the environment. The
// pointer moves first, then button 1 is pressed the given number of times, 80 ms apart, close
// enough for two to count as a double click.
void Desktop::click(const QPoint& at, int clicks) const
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                   QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    // Waits until the clicks are sent; the program under test may still need time to react to
    // them.
    xdotool.waitForFinished(5000);
}

} // namespace quorvel::test
