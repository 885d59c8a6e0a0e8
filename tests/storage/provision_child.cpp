// A second copy of the program, reduced to its start-up, driven by the
// provisioning tests. Usage:
//   provision <folder>       provision; with QUORVEL_TEST_CRASH_AT=<step name>
//                            it dies right after that step
//   write <folder> <count>   open the database, add <count> alerts, die
//                            without closing (leaves the write-ahead log)
//   hold <folder>            open the database and obey stdin: "insert <name>",
//                            "quit"
//   lock <folder> [starting] take the instance lock (staying in the start-up
//                            with "starting") and obey stdin: "end-start-up",
//                            "crash", "quit"
// Every line written back on stdout answers one command.

#include "storage/Database.h"
#include "storage/InstanceLock.h"
#include "storage/Provisioning.h"
#include "storage/SqlQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace quorvel;

namespace {

constexpr int kCrashExitCode = 86;

void say(const QString& text)
{
    std::cout << text.toStdString() << std::endl;
}

[[noreturn]] void crash()
{
    std::fflush(nullptr);
    std::_Exit(kCrashExitCode);
}

void addAlert(const QString& name)
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {name});
}

int provision(const QString& folder)
{
    const QString crashAt = qEnvironmentVariable("QUORVEL_TEST_CRASH_AT");
    InstanceLock lock(folder);
    // Always compact, so that every step can be crashed in.
    ProvisionPolicy alwaysCompact;
    alwaysCompact.compactWhenFree = 0;
    const ProvisionResult result = provisionDatabase(
        folder, lock,
        [&](ProvisionStep step) {
            if (provisionStepName(step) == crashAt)
                crash();
        },
        alwaysCompact);
    say(result.ok ? QStringLiteral("ok") : result.error);
    return result.ok ? 0 : 1;
}

int write(const QString& folder, int count)
{
    if (!database::open(QDir(folder).filePath(kDatabaseFileName)))
        return 1;
    for (int i = 0; i < count; ++i)
        addAlert(QStringLiteral("written %1").arg(i));
    crash();
}

int hold(const QString& folder)
{
    if (!database::open(QDir(folder).filePath(kDatabaseFileName)))
        return 1;
    say(QStringLiteral("ready"));
    for (std::string line; std::getline(std::cin, line);) {
        const QString command = QString::fromStdString(line);
        if (command.startsWith(QStringLiteral("insert "))) {
            addAlert(command.mid(7));
            say(QStringLiteral("inserted"));
        } else if (command == QStringLiteral("quit")) {
            break;
        }
    }
    database::close();
    return 0;
}

int lock(const QString& folder, bool staysStarting)
{
    InstanceLock instance(folder);
    if (!staysStarting)
        instance.endStartUp();
    say(instance.isHeld() ? QStringLiteral("held") : QStringLiteral("not held"));
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "end-start-up") {
            instance.endStartUp();
            say(QStringLiteral("started"));
        } else if (line == "crash") {
            crash();
        } else if (line == "quit") {
            break;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program names itself unlike its file; locks must not mind.
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Alert"));
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    const QString folder = args[2];
    if (mode == QStringLiteral("provision"))
        return provision(folder);
    if (mode == QStringLiteral("write") && args.size() == 4)
        return write(folder, args[3].toInt());
    if (mode == QStringLiteral("hold"))
        return hold(folder);
    if (mode == QStringLiteral("lock"))
        return lock(folder, args.value(3) == QStringLiteral("starting"));
    return 2;
}
