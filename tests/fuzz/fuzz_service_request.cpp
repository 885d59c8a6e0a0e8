// The service's request parsing: any query string decodes and is answered
// with criteria or an error. Each input is parsed twice: as sent, and signed
// anew, so that the checks behind the signature are reached as well.
#include "FuzzMain.h"
#include "SearchRequest.h"
#include "Signature.h"

#include <variant>

using namespace quorvel;

namespace {

void parse(const service::QueryKeys& keys)
{
    const auto result = service::parseSearchRequest(keys);
    if (const auto* error = std::get_if<service::ServiceError>(&result)) {
        if (error->errorCode.isEmpty() || error->longMessage.isEmpty())
            fuzz::fail("an error answer without a code or message");
    } else {
        const auto& criteria = std::get<service::SearchCriteria>(result);
        if (criteria.maxEntries < 1 || criteria.maxEntries > service::kMaxEntriesPerPage)
            fuzz::fail("a page size outside its range was accepted");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    service::QueryKeys keys = service::decodeQueryKeys(raw);
    parse(keys);

    for (const QString& key : {QStringLiteral("query"), QStringLiteral("maxEntries"), QStringLiteral("securityKey")}) {
        if (!keys.contains(key))
            keys.insert(key, QString());
    }
    const QString query = QString(keys.value(QStringLiteral("query"))).replace(QLatin1Char(' '), QLatin1Char('+'));
    keys.insert(QStringLiteral("securityHash"),
                service::requestSignature(query, keys.value(QStringLiteral("securityKey")),
                                          keys.value(QStringLiteral("maxEntries"))));
    parse(keys);
    return 0;
}
