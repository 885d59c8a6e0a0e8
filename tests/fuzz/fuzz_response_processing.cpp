// A search answer of any shape goes through the whole response processing
// into a real database: no crash, no sanitizer report, and the database
// stays whole.
#include "FuzzMain.h"
#include "QuietCheckSession.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckSession.h"
#include "checking/ResponseProcessing.h"
#include "storage/SqlQuery.h"

#include <memory>

using namespace quorvel;

namespace {

struct Setup
{
    test::TempHome home;
    std::unique_ptr<test::TemplateDatabase> database;
};

Setup* g_setup = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_setup = new Setup; // before the application object: it points HOME elsewhere
    fuzz::ensureApplication(argc, argv);
    g_setup->database = std::make_unique<test::TemplateDatabase>();
    if (!g_setup->database->isOpen())
        fuzz::fail("the template database did not open");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int run = 0;
    CheckRequest request;
    // The first byte picks the search kind, so both time columns are reached.
    request.buyItNow = size > 0 && (data[0] & 1);
    request.timeWindow = 25056000;
    AuctionItem item;
    item.alertId = 1;
    item.runToken = QStringLiteral("FUZZ%1").arg(++run % 100000000, 8, 10, QLatin1Char('0'));
    test::QuietCheckSession session(QDateTime(QDate(2009, 1, 31), QTime(18, 45, 10)));
    const QString response = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    processResponse(response, QStringLiteral("Fuzz"), request, item, session);

    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM auctions WHERE parent=1 AND length(token)<>12"));
    if (query.eof() || query.integer(QStringLiteral("n")) != 0)
        fuzz::fail("a row without a whole run token was stored");
    return 0;
}
