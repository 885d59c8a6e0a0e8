// Starts the service the way an end-to-end test does, says its process id,
// waits for the test's word (a line on standard input) so the test can see
// the service running first, then dies without any clean-up: "abort" by
// abort(), "kill" waits to be killed from outside.
#include "ServiceProcess.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quorvel::test::ServiceProcess service;
    if (!service.waitUntilListening()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.why()));
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(service.processId()));
    std::fflush(stdout);
    char word[8];
    if (!std::fgets(word, sizeof word, stdin))
        return 3;
    if (app.arguments().value(1) == QStringLiteral("abort"))
        std::abort();
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return 0;
}
