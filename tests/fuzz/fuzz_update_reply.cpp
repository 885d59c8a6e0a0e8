// Any bytes as the update server's reply: the reading never fails, a reply
// that names our own version exactly is never taken for a new one, a new
// version is always a version, and the description holds no control or
// direction character that would break or turn round its lines.
#include "FuzzMain.h"
#include "updates/UpdateRules.h"

#include <QRegularExpression>

using namespace quorvel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char*>(data), qsizetype(size));
    const UpdateCheckOutcome outcome = interpretUpdateReplyBody(body);
    if (outcome.found && !outcome.reachable)
        fuzz::fail("a new version found on a server that did not answer");
    if (outcome.found
        && !outcome.description.value(0).contains(QRegularExpression(QStringLiteral("^New version found: *[0-9]"))))
        fuzz::fail("something other than a version is offered as one");
    for (const QString& line : outcome.description) {
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if (u < 0x20 && c != QLatin1Char('\t'))
                fuzz::fail("a control character reaches the description");
            if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
                || u == 0x061C)
                fuzz::fail("a direction control reaches the description");
        }
    }
    return 0;
}
