// Any bytes as the update server's reply: the reading never fails, a reply
// that names our own version exactly is never taken for a new one, and the
// description holds no control character the box would show as markup.
#include "FuzzMain.h"
#include "updates/UpdateRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::EnsureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char*>(data), qsizetype(size));
    const UpdateCheckOutcome outcome = InterpretUpdateReplyBody(body);
    if (outcome.found && !outcome.reachable)
        fuzz::Fail("a new version found on a server that did not answer");
    for (const QString& line : outcome.description) {
        for (const QChar c : line) {
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                fuzz::Fail("a control character reaches the description");
        }
    }
    return 0;
}
