/*
 * Serves HTTP requests on the local host according to fields and callbacks that a test sets and
 * that are read anew at each call. handleRequest() records the request in asked, lets answer()
 * choose the reply and sends it at once or after a delay. answer() sends token requests to
 * grant(), which adds to validTokens; other paths need a token from that list, so a test makes a
 * token stale by taking it out. A search runs through refusal(), then searchReply, then
 * warnings(), and search() merges the findings into the page.
 */
#pragma once

// A local stand-in for the marketplace's token endpoint and its Browse and
// Taxonomy resources, answering from the JSON fixtures in browse/. It
// answers as the published contract does: a bad filter value is a warning
// inside a normal 200 answer, a request the API cannot serve is one of its
// 400s, a top-level category without keywords is 409/12013, too many calls
// are 429/2001 with Retry-After, a stale token is 401/1001, and the
// extended fields come only when fieldgroups asks for EXTENDED. A seller
// it does not know is a 12003 warning; more than 250 sellers in a list is
// 400/12032, a country together with a pickup area 400/12517. Tests point
// the bridge at it and read what it was asked.

#include <QAbstractHttpServer>
#include <QFile>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace quorvel::service::test {

// BROWSE_FIXTURES must be a string literal set by the build, as it is joined to the slash at
// compile time. A file that cannot be opened gives an empty array, so a wrong name shows as an
// empty body and not as an error here.
inline QByteArray browseFixture(const char* name)
{
    QFile file(QStringLiteral(BROWSE_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct StandInReply
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // A constructor, not an aggregate: replies written with three values
    // leave the headers empty without a warning.
    StandInReply(int replyStatus = 200, QByteArray replyBody = {}, int replyDelayMs = 0, Headers replyHeaders = {})
        : status(replyStatus), body(std::move(replyBody)), delayMs(replyDelayMs), headers(std::move(replyHeaders))
    {
    }

    int status;
    QByteArray body;
    // With 0 the answer is written before handleRequest() returns; otherwise a timer writes it
    // after this many milliseconds.
    int delayMs;
    // Added to the application/json type that handleRequest() gives the response.
    Headers headers;
};

// One entry of the contract's errors or warnings arrays.
inline QJsonObject browseErrorEntry(int errorId, const QString& category, const QString& message,
                                    const QString& longMessage = {}, const QString& parameterName = {},
                                    const QString& parameterValue = {})
{
    // The domain follows from the number: 2001 is below 10000 and becomes ACCESS, 12002 becomes
    // API_BROWSE. A caller that needs another domain overwrites it afterwards.
    QJsonObject entry{
        {QStringLiteral("errorId"), errorId},
        {QStringLiteral("domain"), errorId < 10000 ? QStringLiteral("ACCESS") : QStringLiteral("API_BROWSE")},
        {QStringLiteral("category"), category},
        {QStringLiteral("message"), message}};
    if (!longMessage.isEmpty())
        entry.insert(QStringLiteral("longMessage"), longMessage);
    // A parameter value given without a name is dropped.
    if (!parameterName.isEmpty())
        entry.insert(QStringLiteral("parameters"), QJsonArray{QJsonObject{{QStringLiteral("name"), parameterName},
                                                                          {QStringLiteral("value"), parameterValue}}});
    return entry;
}

// Wraps a single entry in the errors array. The reply has no delay and no extra headers; callers
// add those to the returned copy.
inline StandInReply browseRefusal(int status, const QJsonObject& entry)
{
    return {status, QJsonDocument(QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}}).toJson(), 0, {}};
}

// The common REST errors of the contract, word for word.
inline StandInReply staleTokenRefusal()
{
    QJsonObject entry = browseErrorEntry(1001, QStringLiteral("REQUEST"), QStringLiteral("Invalid access token"),
                                         QStringLiteral("Invalid access token. Check the value of the Authorization "
                                                        "HTTP request header."));
    // Replaces the ACCESS that browseErrorEntry() derived from 1001.
    entry.insert(QStringLiteral("domain"), QStringLiteral("OAuth"));
    return browseRefusal(401, entry);
}

inline StandInReply tooManyRequests(const QByteArray& retryAfter)
{
    StandInReply reply = browseRefusal(429, browseErrorEntry(2001, QStringLiteral("REQUEST"),
                                                             QStringLiteral("Too many requests"),
                                                             QStringLiteral("The request limit has been reached for "
                                                                            "the resource.")));
    if (!retryAfter.isEmpty())
        reply.headers.append({QByteArrayLiteral("Retry-After"), retryAfter});
    return reply;
}

// Overriding handleRequest() instead of registering routes brings every path through one place, so
// calls that end in a 404 are recorded too. It answers from the event loop, so a test has to keep
// the loop running while it waits.
class BrowseStandIn final : public QAbstractHttpServer
{
public:
    // A copy of the request's parts that stays valid after the request object is gone, as the
    // delayed send and the test need. handleRequest() fills it by position, so a new field must be
    // added at the same place in both.
    struct Asked
    {
        QString path;
        // Values can still be percent-encoded; readers that need the plain text ask for
        // FullyDecoded.
        QUrlQuery query;
        QByteArray marketplace; // X-EBAY-C-MARKETPLACE-ID
        // The whole header with its scheme word: grant() compares all of it, answer() cuts the
        // scheme off.
        QByteArray authorization;
        QByteArray body;
        QByteArray acceptLanguage;
        QByteArray endUserContext; // X-EBAY-C-ENDUSERCTX
    };

    // Compared byte for byte with the whole header, so the scheme's case and the single space
    // count.
    QByteArray expectedBasic; // "Basic base64(id:secret)"
    int tokenLifetimeSeconds = 7200;
    // Answers item_summary searches that the contract lets through; by
    // default the fixture page.
    std::function<StandInReply(const Asked&)> searchReply = [](const Asked&) {
        return StandInReply{200, browseFixture("search_page.json"), 0, {}};
    };
    // When set and giving a reply, the token endpoint answers with it
    // instead of granting a token: a failing endpoint.
    std::function<std::optional<StandInReply>(const Asked&)> tokenFailure;
    // The granted token's text: token-1, token-2, ... by default.
    std::function<QString(int number)> tokenText = [](int number) { return QStringLiteral("token-%1").arg(number); };
    // When set, the n-th refusal of a stale token (from 1) goes out after
    // this many milliseconds: late refusals of calls sent with the old token.
    std::function<int(int refusal)> staleTokenDelayMs;
    // While set, every Browse call is refused with 429/2001 and this
    // Retry-After (none when empty).
    std::optional<QByteArray> rateLimitedWithRetryAfter;
    // Filters whose values the stand-in takes as invalid, as the
    // marketplace does with a value outside what it accepts: answered with
    // a 12002 warning naming the filter.
    QStringList refusedFilterValues;
    // Whether a seller named in sellers or excludeSellers exists; unknown
    // ones are reported as 12003 warnings. Every name exists by default.
    std::function<bool(const QString&)> sellerKnown = [](const QString&) { return true; };
    // Goes into both the tree id answer and the tree itself, so changing it keeps the two in step.
    QByteArray treeVersion = "119";
    // Told when an answer goes out, after its delay.
    std::function<void(const Asked&)> replied;

    // In order of arrival, including calls that were refused or whose answer is still delayed.
    QList<Asked> asked;
    // Counts granted tokens only; a request turned down by tokenFailure or for its credentials
    // does not raise it.
    int tokensIssued = 0;
    // Granting a token leaves the earlier ones valid, so several can be accepted at the same time.
    QStringList validTokens;

    // Port 0 lets the system pick a free one, so tests can run side by side. Returns 0 when
    // listening fails; base() is usable only after this has succeeded.
    quint16 start() { return m_port = listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Taken from asked, so searches answered with 401, 429 or 400 count as well.
    QList<Asked> searches() const { return askedFor("/item_summary/search"); }
    QList<Asked> tokenRequests() const { return askedFor("/oauth2/token"); }

    // The filter parameter's parts: commas inside {} and [] do not split.
    static QStringList filterParts(const QString& filter)
    {
        // Tracks the bracket depth. "sellers:{a|b},price:[5..20]" splits at its only comma, met at
        // depth 0, into two parts; in "x:{a,b}" the comma is met at depth 1 and stays in the part.
        QStringList parts;
        QString part;
        int depth = 0;
        for (const QChar c : filter) {
            if (c == QLatin1Char('{') || c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char('}') || c == QLatin1Char(']'))
                --depth;
            if (c == QLatin1Char(',') && depth == 0) {
                parts << part;
                part.clear();
            } else {
                part += c;
            }
        }
        // A trailing comma adds no empty part and an empty filter gives an empty list, but "a,,b"
        // keeps the empty part in the middle.
        if (!part.isEmpty())
            parts << part;
        return parts;
    }

    // The filters of a call by name: "sellers" -> "{a|b}".
    static QHash<QString, QString> filtersOf(const Asked& a)
    {
        QHash<QString, QString> filters;
        // Only the first colon separates name and value, so later colons stay in the value. When a
        // name comes twice the last one wins here, while warnings() goes through the parts itself
        // and sees both.
        for (const QString& part : filterParts(a.query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded)))
            filters.insert(part.section(QLatin1Char(':'), 0, 0), part.section(QLatin1Char(':'), 1));
        return filters;
    }

    // The members of a set value "{a|b}".
    static QStringList setMembers(const QString& value)
    {
        // Cuts off the first and last character without looking at them: "{a|b}" becomes "a|b" and
        // then a and b. A filter that is not there has an empty value and gives an empty list,
        // which callers rely on.
        return value.mid(1, value.size() - 2).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        Asked a{request.url().path(),
                QUrlQuery(request.url()),
                request.value("X-EBAY-C-MARKETPLACE-ID"),
                request.value("Authorization"),
                request.body(),
                request.value("Accept-Language"),
                request.value("X-EBAY-C-ENDUSERCTX")};
        // Recorded before the answer is chosen, so a callback such as searchReply already finds
        // the current call in the list.
        asked.append(a);
        const StandInReply reply = answer(a);
        // The client may hang up during a delay. The pointer then turns null and the write is
        // skipped.
        QPointer<QTcpSocket> alive(socket);
        // A responder can be moved but not copied; the shared pointer keeps the lambda copyable
        // and lets it move the responder out although its captures are const. It is made now,
        // while the request still exists.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        const auto send = [this, a, reply, alive, responder] {
            if (alive) {
                QHttpServerResponse response(QByteArrayLiteral("application/json"), reply.body,
                                             QHttpServerResponse::StatusCode(reply.status));
                for (const auto& [name, value] : reply.headers)
                    response.setHeader(name, value);
                response.write(std::move(*responder));
            }
            // Also told when the client has gone and nothing was written.
            if (replied)
                replied(a);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
        return true;
    }

    // Has nothing to do, because handleRequest() returns true for every request.
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { }

private:
    quint16 m_port = 0;
    // Goes up only while staleTokenDelayMs is set, so its first call gets 1.
    int m_staleRefusals = 0;

    QList<Asked> askedFor(const char* pathEnd) const
    {
        QList<Asked> found;
        for (const Asked& a : asked) {
            // Compares the end of the path only, so the version prefix before it does not matter.
            if (a.path.endsWith(QLatin1String(pathEnd)))
                found.append(a);
        }
        return found;
    }

    StandInReply answer(const Asked& a)
    {
        // Has to come before the token check, since a client asking for its first token has none
        // to show.
        if (a.path == QLatin1String("/identity/v1/oauth2/token"))
            return grant(a);
        // Skips the seven characters of "Bearer ", so "Bearer token-1" is looked up as token-1.
        // The check stands before the routing: an unknown path with a stale token gets 401, not
        // 404.
        if (!validTokens.contains(QString::fromLatin1(a.authorization.mid(7)))) {
            StandInReply refused = staleTokenRefusal();
            if (staleTokenDelayMs)
                refused.delayMs = staleTokenDelayMs(++m_staleRefusals);
            return refused;
        }
        if (a.path.endsWith(QLatin1String("/item_summary/search"))) {
            // Stands after the token check, so a stale token is still reported as 401 while the
            // limit is on. Only searches are limited; the category tree calls below go on
            // answering.
            if (rateLimitedWithRetryAfter)
                return tooManyRequests(*rateLimitedWithRetryAfter);
            return search(a);
        }
        // The tree id is 0, which is what the path of the next branch ends in.
        if (a.path.endsWith(QLatin1String("/get_default_category_tree_id")))
            return {200, R"({"categoryTreeId":"0","categoryTreeVersion":")" + treeVersion + "\"}", 0, {}};
        if (a.path.endsWith(QLatin1String("/category_tree/0"))) {
            QByteArray tree = browseFixture("category_tree.json");
            // The fixture is expected to carry its version as "119". The quotes keep longer
            // numbers such as 1190 unchanged, but every value that is exactly "119" is replaced.
            tree.replace("\"119\"", "\"" + treeVersion + "\"");
            return {200, tree, 0, {}};
        }
        return browseRefusal(404,
                             browseErrorEntry(2002, QStringLiteral("REQUEST"), QStringLiteral("Resource not resolved"),
                                              QStringLiteral("A resource (URI) associated with the request "
                                                             "could not be resolved.")));
    }

    StandInReply grant(const Asked& a)
    {
        // Asked before the credentials are checked. An empty optional falls through to the normal
        // grant, so a test can fail the first calls and let later ones pass.
        if (tokenFailure) {
            if (std::optional<StandInReply> failure = tokenFailure(a))
                return *failure;
        }
        if (a.authorization != expectedBasic || !a.body.contains("grant_type=client_credentials"))
            return {401, R"({"error":"invalid_client","error_description":"client authentication failed"})", 0, {}};
        // Raised before use, so the first token gets number 1. If tokenText gives the same text
        // twice, it stands in validTokens twice, and both entries must go to make it stale.
        const QString token = tokenText(++tokensIssued);
        validTokens.append(token);
        QJsonObject granted{{QStringLiteral("access_token"), token},
                            {QStringLiteral("expires_in"), tokenLifetimeSeconds},
                            {QStringLiteral("token_type"), QStringLiteral("Application Access Token")}};
        return {200, QJsonDocument(granted).toJson(QJsonDocument::Compact), 0, {}};
    }

    // Checks one filter's value by the filter's name. False leads to a 12002 warning in
    // warnings(), not to a refusal of the call.
    static bool validFilterValue(const QString& name, const QString& value)
    {
        if (name == QLatin1String("buyingOptions")) {
            static const QRegularExpression set(QStringLiteral("^\\{([A-Z_]+)(\\|[A-Z_]+)*\\}$"));
            // The shape is checked first so that the braces can be cut off below without a further
            // test; "{}" already fails here.
            if (!set.match(value).hasMatch())
                return false;
            const QStringList known{QStringLiteral("FIXED_PRICE"), QStringLiteral("AUCTION"),
                                    QStringLiteral("BEST_OFFER"), QStringLiteral("CLASSIFIED_AD")};
            // The pattern alone would let any word in capitals through, such as {SOLD}.
            for (const QString& option : value.mid(1, value.size() - 2).split(QLatin1Char('|'))) {
                if (!known.contains(option))
                    return false;
            }
            return true;
        }
        if (name == QLatin1String("price")) {
            // [low..high], [low] (at least low) or [..high].
            static const QRegularExpression range(
                QStringLiteral("^\\[(\\d+(?:\\.\\d+)?)?(\\.\\.)?(\\d+(?:\\.\\d+)?)?\\]$"));
            const QRegularExpressionMatch m = range.match(value);
            // Both ends are optional in the pattern, so "[]" and "[..]" match it and are turned
            // down here.
            if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).isEmpty()))
                return false;
            // The pattern can also split one run of digits in two: "[1.52.5]" matches as 1.5 and
            // 2.5 without the dots between them. An upper end therefore counts only after "..".
            if (!m.captured(3).isEmpty() && m.captured(2).isEmpty())
                return false;
            // Compared only when both ends are given: "[10..50]" passes, "[50..10]" does not, and
            // equal ends are allowed.
            return m.captured(1).isEmpty() || m.captured(3).isEmpty()
                   || m.captured(1).toDouble() <= m.captured(3).toDouble();
        }
        // Checks the form only; any three capitals pass.
        if (name == QLatin1String("priceCurrency"))
            return QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(value).hasMatch();
        if (name == QLatin1String("searchInDescription"))
            return value == QLatin1String("true") || value == QLatin1String("false");
        static const QRegularExpression country(QStringLiteral("^[A-Z]{2}$"));
        if (name == QLatin1String("itemLocationCountry") || name == QLatin1String("pickupCountry")
            || name == QLatin1String("deliveryCountry"))
            return country.match(value).hasMatch();
        // A name may hold any character except the separators, and must not be empty: "{a||b}"
        // fails.
        if (name == QLatin1String("sellers") || name == QLatin1String("excludeSellers"))
            return QRegularExpression(QStringLiteral("^\\{[^|{},]+(\\|[^|{},]+)*\\}$")).match(value).hasMatch();
        if (name == QLatin1String("deliveryOptions"))
            return value == QLatin1String("{SELLER_ARRANGED_LOCAL_PICKUP}");
        if (name == QLatin1String("pickupPostalCode"))
            return QRegularExpression(QStringLiteral("^[A-Za-z0-9]{2,10}$")).match(value).hasMatch();
        // A whole number from 1 up without leading zeros, so "0", "05" and "2.5" fail.
        if (name == QLatin1String("pickupRadius"))
            return QRegularExpression(QStringLiteral("^[1-9][0-9]*$")).match(value).hasMatch();
        if (name == QLatin1String("pickupRadiusUnit"))
            return value == QLatin1String("mi") || value == QLatin1String("km");
        if (name == QLatin1String("conditionIds"))
            return QRegularExpression(QStringLiteral("^\\{\\d+(\\|\\d+)*\\}$")).match(value).hasMatch();
        // "0.00" passes here as well, but filtersAsked() takes only the exact text "0" as free
        // shipping.
        if (name == QLatin1String("maxDeliveryCost"))
            return QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)?$")).match(value).hasMatch();
        // A filter name not listed above counts as invalid whatever its value, so a misspelt name
        // shows up as a 12002 warning.
        return false;
    }

    // What the contract refuses outright, before any item is looked for.
    static std::optional<StandInReply> refusal(const Asked& a)
    {
        // The checks run in order and the first that applies decides the answer, so a call with
        // several faults reports only one.
        const QString q = a.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        const QString categories = a.query.queryItemValue(QStringLiteral("category_ids"));
        if (q.isEmpty() && categories.isEmpty())
            return browseRefusal(400, browseErrorEntry(12001, QStringLiteral("REQUEST"),
                                                       QStringLiteral("The call must have a valid 'q', "
                                                                      "'category_ids', 'epid' or 'gtin' query "
                                                                      "parameter.")));
        // The limit may be left out. When given, "abc", "10.5" and an empty value are no integers
        // and get 12007; 0 and 201 are integers out of range and get 12006.
        if (a.query.hasQueryItem(QStringLiteral("limit"))) {
            bool whole = false;
            const int limit = a.query.queryItemValue(QStringLiteral("limit")).toInt(&whole);
            if (!whole)
                return browseRefusal(400, browseErrorEntry(12007, QStringLiteral("REQUEST"),
                                                           QStringLiteral("The 'limit' value must be an integer "
                                                                          "value.")));
            if (limit < 1 || limit > 200)
                return browseRefusal(400, browseErrorEntry(12006, QStringLiteral("REQUEST"),
                                                           QStringLiteral("The 'limit' value should be between 1 "
                                                                          "and 200 (inclusive).")));
        }
        const QString filter = a.query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
        // Looks for the whole part, so only the exact value true counts. A search by category
        // alone has an empty q and is refused here too.
        if (filterParts(filter).contains(QStringLiteral("searchInDescription:true")) && q.size() <= 1)
            return browseRefusal(400, browseErrorEntry(12516, QStringLiteral("REQUEST"),
                                                       QStringLiteral("The 'q' value is invalid. It must be longer "
                                                                      "than one character when using the "
                                                                      "'searchInDescription' filter.")));
        const QHash<QString, QString> filters = filtersOf(a);
        // Each list is counted by itself: 250 names in both pass, 251 in one do not.
        for (const char* list : {"sellers", "excludeSellers"}) {
            if (setMembers(filters.value(QLatin1String(list))).size() > 250)
                return browseRefusal(400, browseErrorEntry(12032, QStringLiteral("REQUEST"),
                                                           QStringLiteral("The maximum number of sellers that can be "
                                                                          "specified is 250.")));
        }
        // itemLocationRegion is not known to validFilterValue(), so on its own it only causes a
        // warning; together with a country it refuses the call.
        if (filters.contains(QStringLiteral("itemLocationCountry"))
            && (filters.contains(QStringLiteral("pickupCountry"))
                || filters.contains(QStringLiteral("itemLocationRegion"))))
            return browseRefusal(400, browseErrorEntry(12517, QStringLiteral("REQUEST"),
                                                       QStringLiteral("The 'itemLocationCountry' filter cannot be "
                                                                      "combined with another item location filter.")));
        // The fixture tree's top level.
        if (q.isEmpty() && (categories == QLatin1String("15032") || categories == QLatin1String("267")))
            return browseRefusal(409, browseErrorEntry(12013, QStringLiteral("BUSINESS"),
                                                       QStringLiteral("Top level category browsing is not "
                                                                      "allowed. Please provide keywords or more "
                                                                      "filters for the applied top level "
                                                                      "category.")));
        return std::nullopt;
    }

    // What the contract reports inside a 200 answer: the parts of the
    // request it ignored.
    QJsonArray warnings(const Asked& a) const
    {
        QJsonArray found;
        bool price = false;
        bool currency = false;
        for (const QString& part : filterParts(a.query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded))) {
            const QString name = part.section(QLatin1Char(':'), 0, 0);
            const QString value = part.section(QLatin1Char(':'), 1);
            // A name in refusedFilterValues is reported even if its value has the right form.
            if (!validFilterValue(name, value) || refusedFilterValues.contains(name)) {
                found.append(browseErrorEntry(12002, QStringLiteral("REQUEST"),
                                              QStringLiteral("The %1 value is invalid. For the valid values, refer "
                                                             "to the API call documentation.")
                                                  .arg(name),
                                              {}, QStringLiteral("filterName"), name));
                // An invalid filter must not count as present below. With
                // "price:[50..10],priceCurrency:USD" the price gets 12002, price stays false while
                // currency becomes true, and 12012 is added.
                continue;
            }
            price = price || name == QLatin1String("price");
            currency = currency || name == QLatin1String("priceCurrency");
            if (name == QLatin1String("sellers") || name == QLatin1String("excludeSellers")) {
                for (const QString& seller : setMembers(value)) {
                    // One entry for each unknown seller: the message names the seller, the
                    // parameter names the filter.
                    if (!sellerKnown(seller))
                        found.append(browseErrorEntry(12003, QStringLiteral("REQUEST"),
                                                      QStringLiteral("The seller '%1' is invalid.").arg(seller), {},
                                                      QStringLiteral("filterName"), name));
                }
            }
        }
        // Equal flags mean both filters were valid or neither was, and neither case needs a
        // warning.
        if (price != currency)
            found.append(browseErrorEntry(12012, QStringLiteral("REQUEST"),
                                          QStringLiteral("A valid 'price' filter and a valid 'priceCurrency' filter "
                                                         "is necessary to filter based on price.")));
        const QString sort = a.query.queryItemValue(QStringLiteral("sort"));
        // A call without sort is fine, but a sort that is there and empty is reported.
        if (a.query.hasQueryItem(QStringLiteral("sort"))
            && !QStringList{QStringLiteral("price"), QStringLiteral("-price"), QStringLiteral("distance"),
                            QStringLiteral("newlyListed"), QStringLiteral("endingSoonest")}
                    .contains(sort))
            found.append(browseErrorEntry(12008, QStringLiteral("REQUEST"),
                                          QStringLiteral("The 'sort' value is invalid. For the valid values, refer "
                                                         "to the API call documentation.")));
        const QString categories = a.query.queryItemValue(QStringLiteral("category_ids"));
        // Takes a single number only, so "1,2" is reported; an empty or absent value is not.
        if (!categories.isEmpty() && !QRegularExpression(QStringLiteral("^\\d+$")).match(categories).hasMatch())
            found.append(browseErrorEntry(12009, QStringLiteral("REQUEST"),
                                          QStringLiteral("The 'category_ids' query parameter is invalid.")));
        return found;
    }

    StandInReply search(const Asked& a)
    {
        // A refused call never reaches searchReply, so a test's callback sees only searches that
        // the contract allows.
        if (std::optional<StandInReply> refused = refusal(a))
            return *refused;
        StandInReply reply = searchReply(a);
        const QJsonArray found = warnings(a);
        const bool extended = a.query.queryItemValue(QStringLiteral("fieldgroups"))
                                  .split(QLatin1Char(','))
                                  .contains(QStringLiteral("EXTENDED"));
        // Errors served by a test go out unchanged, and so does a page that needs neither warnings
        // added nor fields removed.
        if (reply.status != 200 || (found.isEmpty() && extended))
            return reply;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        // A reply that is no page (a broken one a test serves) goes out as it is.
        if (!document.isObject())
            return reply;
        QJsonObject page = document.object();
        if (!extended) {
            // Filled "only when fieldgroups = EXTENDED".
            QJsonArray items = page.value(QStringLiteral("itemSummaries")).toArray();
            // Qt's JSON types are values: summary and location are copies, so each change has to
            // be written back, first to the item and after the loop to the page.
            for (auto item = items.begin(); item != items.end(); ++item) {
                QJsonObject summary = item->toObject();
                summary.remove(QStringLiteral("shortDescription"));
                QJsonObject location = summary.value(QStringLiteral("itemLocation")).toObject();
                location.remove(QStringLiteral("city"));
                // For an item without a location the copy is an empty object, and inserting it
                // would add a field that the reply did not have.
                if (summary.contains(QStringLiteral("itemLocation")))
                    summary.insert(QStringLiteral("itemLocation"), location);
                *item = summary;
            }
            // A page that came without itemSummaries gets an empty array here.
            page.insert(QStringLiteral("itemSummaries"), items);
        }
        // The key is added only when there is something to report.
        if (!found.isEmpty())
            page.insert(QStringLiteral("warnings"), found);
        // Only the body is replaced; the delay and headers chosen by searchReply stay in force.
        reply.body = QJsonDocument(page).toJson(QJsonDocument::Compact);
        return reply;
    }
};

} // namespace quorvel::service::test
