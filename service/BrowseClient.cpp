/*
 * Sends GET calls with a bearer token, within a daily budget and behind one back-off gate for each
 * API path. A call waits for a token, takes a ticket from its gate, spends one call of the budget
 * in the shared state and then goes to transfer, whose outcome returns to the gate with that
 * ticket. The token comes from memory, else from the shared state, else from a request made under
 * a claim; callers that need it meanwhile wait in one queue. The steps are joined by callbacks, so
 * gates are looked up afresh and the token sent is kept for comparison.
 */
#include "BrowseClient.h"

#include "BrowseAnswer.h"
#include "LocalSharedState.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QTimer>
#include <cmath>
#include <memory>

namespace quorvel::service {

namespace {

constexpr qint64 kTokenAnswerCap = 64 * 1024;
// What an answer brings into memory at a time.
constexpr qint64 kReadPieceBytes = 64 * 1024;
// Set on the reply by whatever aborts it and read once it has finished, so the reason travels with
// the reply itself.
const char* const kFailureProperty = "quorvelFailure";
const char* const kTooLargeProperty = "quorvelTooLarge";
const QString kTokenClaim = QStringLiteral("token");
// How often an instance looks for the token another one is renewing.
constexpr int kTokenPollMs = 50;

// A probe that has not reported after this long is taken as lost.
constexpr qint64 kShortestProbeLapseMs = 60 * 1000;

// The back-off of one endpoint: jitter from the process's generator, and
// a probe taken as lost after twice a call's time-out.
BrowseBackoff newBackoff(int timeoutMs)
{
    // With a time-out of 20000 ms twice that is 40000, so the floor of 60000 holds; the time-out
    // counts only above 30000. The LL keeps the doubling out of int range trouble.
    return BrowseBackoff([] { return QRandomGenerator::global()->generateDouble(); },
                         std::max<qint64>(kShortestProbeLapseMs, 2LL * timeoutMs));
}

// The API a call goes to: "/buy/browse" for "/buy/browse/v1/item_summary/search?q=...".
QString apiOf(const QString& pathAndQuery)
{
    // The query is cut off first, so a slash inside it cannot be taken for a part of the path.
    const QStringList parts = pathAndQuery.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? QLatin1Char('/') + parts.at(0) + QLatin1Char('/') + parts.at(1) : parts.value(0);
}

// Whole seconds a delay takes, rounded up: "in 0 s" would read as now.
qint64 secondsOf(qint64 ms)
{
    // 1 and 1000 both give 1, 1001 gives 2, and 0 stays 0.
    return (ms + 999) / 1000;
}

QUrl joined(const QUrl& base, const QString& pathAndQuery)
{
    // pathAndQuery must bring its own leading slash and be encoded already: slashes at the end of
    // the base are dropped so that the two do not double, and strict parsing corrects nothing.
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + pathAndQuery, QUrl::StrictMode);
}

} // namespace

BrowseClient::BrowseClient(Settings settings, Clock clock, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_clock(std::move(clock))
    , m_state(m_settings.sharedState)
    , m_tokenGate{newBackoff(m_settings.timeoutMs), {}}
{
    // The parameter has been moved from by now, so the fallback state takes the member's clock.
    if (!m_state)
        m_state = std::make_shared<LocalSharedState>(m_clock);
}

QDate BrowseClient::marketplaceDay(qint64 utcMs)
{
    // Built once, on first use. 07:30 UTC in January is 23:30 Pacific of the day before; in July
    // it is 00:30 of the same day, which the fixed offset would still put on the day before.
    static const QTimeZone pacific = [] {
        const QTimeZone zone("America/Los_Angeles");
        // Without the zone database: Pacific standard time all year round.
        return zone.isValid() ? zone : QTimeZone(-8 * 3600);
    }();
    return QDateTime::fromMSecsSinceEpoch(utcMs, pacific).date();
}

QDate BrowseClient::today() const
{
    return marketplaceDay(m_clock());
}

int BrowseClient::callsToday() const
{
    return m_state->callsOn(today(), m_settings.dailyCalls);
}

void BrowseClient::get(const QString& what, const QString& pathAndQuery, const Headers& headers, qint64 byteCap,
                       Done done, int timeoutMs)
{
    // A negative time-out falls back to the settings' one just as 0 does.
    send({what, pathAndQuery, headers, byteCap, std::move(done), timeoutMs > 0 ? timeoutMs : m_settings.timeoutMs});
}

void BrowseClient::refuseSpent(const Call& call) const
{
    // Both flags are set: nothing went out, and trying again the same day will not help. The log
    // shows the whole budget as used without asking the shared state again.
    CallResult spent;
    spent.quotaSpent = true;
    spent.notSent = true;
    spent.failure = QStringLiteral(
                        "The service has spent today's %1 marketplace calls; searches resume at midnight Pacific "
                        "time.")
                        .arg(m_settings.dailyCalls);
    logCall(call.what, spent, m_clock(), 0, m_settings.dailyCalls);
    call.done(spent);
}

void BrowseClient::refuseUncounted(const Call& call) const
{
    // quotaSpent stays false here, which lets the caller tell a count that failed from a budget
    // that is used up.
    CallResult uncounted;
    uncounted.notSent = true;
    uncounted.failure = QStringLiteral("The day's marketplace calls cannot be counted now; try again shortly.");
    logCall(call.what, uncounted, m_clock(), 0, callsToday());
    call.done(uncounted);
}

void BrowseClient::refuseHeld(const Call& call, const Gate& gate) const
{
    // A held call has no ticket, so nothing is reported to the gate; the gate's reason completes
    // the sentence shown to the user.
    CallResult held;
    held.notSent = true;
    held.heldOff = true;
    held.failure = QStringLiteral("The service leaves the marketplace alone for %1 s more: %2. Searches resume by "
                                  "themselves.")
                       .arg(secondsOf(gate.backoff.heldForMs(m_clock())))
                       .arg(gate.reason);
    logCall(call.what, held, m_clock(), 0, callsToday());
    call.done(held);
}

BrowseClient::Gate& BrowseClient::gateOf(const QString& pathAndQuery)
{
    // The first call to an API finds a null pointer here and creates the gate. Holding gates by
    // pointer keeps a Gate reference valid when the hash grows and moves its entries.
    std::shared_ptr<Gate>& gate = m_gates[apiOf(pathAndQuery)];
    if (!gate)
        gate = std::make_shared<Gate>(Gate{newBackoff(m_settings.timeoutMs), {}});
    return *gate;
}

void BrowseClient::report(Gate& gate, BrowseBackoff::Ticket ticket, const CallResult& result)
{
    const qint64 now = m_clock();
    // The outcome of an outdated ticket leaves this count as it was. Comparing before and after
    // therefore tells whether the failure counted, and only then do the reason and the log line
    // follow.
    const int failuresBefore = gate.backoff.failures();
    if (result.status == 429) {
        gate.backoff.failed(ticket, now, result.retryAfterMs);
        if (gate.backoff.failures() > failuresBefore)
            gate.reason = result.retryAfterMs ? QStringLiteral("it refused calls as too many and asked for %1 s")
                                                    .arg(secondsOf(*result.retryAfterMs))
                                              : QStringLiteral("it refused calls as too many");
    } else if (result.status >= 500 || (result.status == 0 && !result.tooLarge)) {
        // transfer sets the status to 0 for each call it gave up, an oversized answer included;
        // tooLarge keeps that one out of the failures, since the endpoint did answer.
        gate.backoff.failed(ticket, now);
        if (gate.backoff.failures() > failuresBefore)
            gate.reason = result.status != 0 ? QStringLiteral("it failed a call (status %1)").arg(result.status)
                                             : QStringLiteral("it did not answer a call (%1)").arg(result.failure);
    } else {
        // Other statuses show an endpoint that works, even a 401 or a 404: the breaker guards
        // against an endpoint in trouble, not against a bad request.
        gate.backoff.succeeded(ticket);
    }
    if (m_log && gate.backoff.failures() > failuresBefore)
        m_log(QStringLiteral("%1 marketplace-backoff calls held for %2 s: %3")
                  .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                       QString::number(secondsOf(gate.backoff.heldForMs(now))), gate.reason));
}

// The order is token, ticket, budget: a call that fails for want of a token or is held by its gate
// must not use up one of the day's calls. The second try after a 401 takes the whole path again,
// with a ticket and a spent call of its own.
void BrowseClient::send(Call call)
{
    // A spent budget asks for no token; with one at hand, spending the call
    // is the only question.
    if (!holdsToken() && callsToday() >= m_settings.dailyCalls) {
        refuseSpent(call);
        return;
    }
    // The continuation runs at once when a token is at hand, otherwise later from the queue, so it
    // holds its own copy of the call.
    withToken([this, call](const QString& failure) {
        if (!failure.isEmpty()) {
            CallResult noToken;
            noToken.failure = failure;
            noToken.notSent = true;
            call.done(noToken);
            return;
        }
        Gate& gate = gateOf(call.pathAndQuery);
        // Taken before the budget is asked, so the ticket has to be handed back if the spending
        // then fails.
        const std::optional<BrowseBackoff::Ticket> ticket = gate.backoff.admit(m_clock());
        if (!ticket) {
            refuseHeld(call, gate);
            return;
        }
        m_state->spendCall(today(), m_settings.dailyCalls,
                           [this, call, ticket = *ticket](const SharedState::Spending& spending) {
                               if (!spending.calls) {
                                   // Without this a probe that was never sent would keep the other
                                   // calls held until it lapsed.
                                   gateOf(call.pathAndQuery).backoff.abandoned(ticket);
                                   spending.budgetSpent ? refuseSpent(call) : refuseUncounted(call);
                                   return;
                               }
                               const int calls = *spending.calls;
                               // A copy, because m_token may be renewed while the call is under
                               // way; a 401 is judged against the token that was really sent.
                               const QByteArray token = m_token;
                               QNetworkRequest request(joined(m_settings.apiBase, call.pathAndQuery));
                               // The caller's headers go in first, so the Authorization and Accept
                               // set below replace any of the same name.
                               for (const auto& [name, value] : call.headers)
                                   request.setRawHeader(name, value);
                               request.setRawHeader("Authorization", "Bearer " + token);
                               request.setRawHeader("Accept", "application/json");
                               const qint64 started = m_clock();
                               transfer(request, nullptr, call.byteCap, call.timeoutMs,
                                        [this, call, started, calls, token, ticket](const CallResult& result) {
                                            logCall(call.what, result, started, 1, calls);
                                            // Reported before the retry: if this call was the
                                            // probe, its 401 closes the breaker, and the second
                                            // try is not held back by the first.
                                            report(gateOf(call.pathAndQuery), ticket, result);
                                            // A 401 on the second try goes to the caller as it is,
                                            // which ends the loop.
                                            if (result.status == 401 && !call.renewed) {
                                                // Withdrawn early: one fresh token, one more try. Only a
                                                // refusal of the token at hand drops it: the late refusals of
                                                // calls sent with a token since renewed must not cost more.
                                                if (m_token == token) {
                                                    // The shared copy must go as well, or the search for
                                                    // a token could pick the refused one up again.
                                                    m_state->dropToken(token);
                                                    m_token.clear();
                                                    m_tokenValidUntil = 0;
                                                }
                                                Call again = call;
                                                again.renewed = true;
                                                send(again);
                                                return;
                                            }
                                            call.done(result);
                                        });
                           });
    });
}

bool BrowseClient::holdsToken() const
{
    // The time already has the renewal margin taken off, so a token held here still has some life
    // left at the marketplace.
    return !m_token.isEmpty() && m_clock() < m_tokenValidUntil;
}

void BrowseClient::withToken(std::function<void(const QString& failure)> then)
{
    if (holdsToken()) {
        then(QString());
        return;
    }
    // Queued before the check for a running request, so callers that arrive meanwhile are served
    // by its outcome and start no second one.
    m_waitingForToken.append(std::move(then));
    if (m_tokenRequested)
        return;
    // After refusals the endpoint is left alone for a while; then one
    // request probes it.
    const std::optional<BrowseBackoff::Ticket> ticket = m_tokenGate.backoff.admit(m_clock());
    // The waiting callers fail at once with the last reason instead of sitting out the delay.
    if (!ticket) {
        handOutToken(QStringLiteral("%1 The service asks for a token again in %2 s.")
                         .arg(m_tokenGate.reason)
                         .arg(secondsOf(m_tokenGate.backoff.heldForMs(m_clock()))));
        return;
    }
    // Kept in a member because the search can end in two places, takeSharedToken or tokenArrived,
    // and either reports with this ticket. The timer beside it spans all the polls of one search.
    m_tokenTicket = *ticket;
    m_tokenRequested = true;
    m_tokenSought.start();
    seekToken();
}

void BrowseClient::takeSharedToken(std::function<void(bool taken)> then)
{
    m_state->token([this, then](const std::optional<SharedToken>& shared) {
        // A token from the shared state is checked like a fresh one before it is used: still valid
        // by this instance's clock and fit for a header.
        if (!shared || m_clock() >= shared->validUntilMs || !isSendableToken(QString::fromLatin1(shared->value))) {
            then(false);
            return;
        }
        // Token and validity are set before the queue is served, since the waiting calls build
        // their requests from m_token right away. A renewal by another instance also closes this
        // one's breaker.
        m_token = shared->value;
        m_tokenValidUntil = shared->validUntilMs;
        m_tokenGate.backoff.succeeded(m_tokenTicket);
        handOutToken(QString());
        then(true);
    });
}

void BrowseClient::seekToken()
{
    // Each round looks for a shared token, then tries for the claim; without either it comes back
    // after a pause. With a time-out of 20000 ms and a pause of 50 ms that is at most about 400
    // rounds.
    takeSharedToken([this](bool taken) {
        if (taken)
            return;
        m_state->claim(kTokenClaim, m_settings.timeoutMs, [this](bool claimed) {
            if (claimed) {
                // The token may have come, and its renewer's claim gone, just before.
                takeSharedToken([this](bool found) {
                    // The callers have been served by takeSharedToken already, so only the claim
                    // is left to give back.
                    if (found)
                        m_state->release(kTokenClaim);
                    else
                        requestToken();
                });
                return;
            }
            // The claim lapses with the renewal's own time-out; an instance that
            // waited that long renews the token itself.
            if (m_tokenSought.hasExpired(m_settings.timeoutMs)) {
                requestToken();
                return;
            }
            // Tied to this object, so a pending poll ends with the client.
            QTimer::singleShot(kTokenPollMs, this, [this] { seekToken(); });
        });
    });
}

void BrowseClient::requestToken()
{
    // Until a new token arrives holdsToken answers no, also when the request fails.
    m_token.clear();
    QNetworkRequest request(joined(m_settings.authBase, QStringLiteral("/identity/v1/oauth2/token")));
    // Basic authentication: id and secret joined by a colon, then Base64.
    const QByteArray pair = (m_settings.credentials.clientId + QLatin1Char(':') + m_settings.credentials.clientSecret)
                                .toUtf8();
    request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = "grant_type=client_credentials&scope="
                            + QUrl::toPercentEncoding(QStringLiteral("https://api.ebay.com/oauth/api_scope"));
    const qint64 started = m_clock();
    // A local body is enough, as transfer uses the pointer only before it returns. Token requests
    // are logged at cost 0 and spend nothing of the budget.
    transfer(request, &body, kTokenAnswerCap, m_settings.timeoutMs, [this, started](const CallResult& result) {
        logCall(QStringLiteral("token"), result, started, 0, callsToday());
        tokenArrived(result);
    });
}

void BrowseClient::tokenArrived(const CallResult& result)
{
    QString failure = result.failure;
    // A body that is not a JSON object gives an empty one, so the token is empty and the answer
    // counts as a refusal.
    const QJsonObject answer = QJsonDocument::fromJson(result.body).object();
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    const qint64 lifetimeMs = tokenLifetimeMs(answer.value(QStringLiteral("expires_in")));
    if (failure.isEmpty() && (result.status != 200 || token.isEmpty() || lifetimeMs <= 0)) {
        // The text comes from the other side: line breaks are folded into spaces and the length is
        // limited before it goes into messages and the log.
        const QString reason = answer.value(QStringLiteral("error_description")).toString().simplified().left(200);
        failure = QStringLiteral("The marketplace did not grant the service a token (status %1%2). Check the "
                                 "application keys.")
                      .arg(result.status)
                      .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    } else if (failure.isEmpty() && !isSendableToken(token)) {
        // A line break in it would add headers of its own to every call.
        failure = QStringLiteral("The marketplace granted a token that a request header cannot carry; it was not "
                                 "used.");
    }
    if (failure.isEmpty()) {
        m_token = token.toLatin1();
        // The margin is 300000 ms. A lifetime of 7200000 is used for 6900000; one of 240000 would
        // come out negative, so half of it, 120000, is used. The half takes over below ten
        // minutes.
        m_tokenValidUntil = m_clock() + std::max(lifetimeMs - kTokenMarginMs, lifetimeMs / 2);
        // Stored before the claim is released below, so the next instance to get the claim finds
        // the token on its second look.
        m_state->keepToken({m_token, m_tokenValidUntil});
        m_tokenGate.backoff.succeeded(m_tokenTicket);
    } else {
        const qint64 now = m_clock();
        // Unlike a call's 401, each failure to get a token counts here, refused keys included, so
        // wrong keys do not lead to a request for every call.
        m_tokenGate.backoff.failed(m_tokenTicket, now,
                                   result.status == 429 ? result.retryAfterMs : std::optional<qint64>());
        // Scrubbed before it is kept, because later refusals repeat it and the endpoint's own
        // words may be part of it.
        m_tokenGate.reason = scrubbed(failure);
        if (m_log)
            m_log(QStringLiteral("%1 marketplace-backoff token requests held for %2 s")
                      .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                           QString::number(secondsOf(m_tokenGate.backoff.heldForMs(now)))));
    }
    m_state->release(kTokenClaim);
    handOutToken(scrubbed(failure));
}

void BrowseClient::handOutToken(const QString& failure)
{
    // Flag and queue are reset before the callbacks run: one of them may ask for a token again,
    // which must start a new search and not change the list being walked.
    m_tokenRequested = false;
    const auto waiting = std::exchange(m_waitingForToken, {});
    for (const auto& then : waiting)
        then(failure);
}

void BrowseClient::transfer(QNetworkRequest request, const QByteArray* postBody, qint64 byteCap, int timeoutMs,
                            Done done)
{
    QNetworkReply* reply = postBody ? m_network.post(request, *postBody) : m_network.get(request);
    // Qt stops taking bytes from the socket while this much waits unread, so
    // the cap below holds as the bytes arrive, whatever the status.
    reply->setReadBufferSize(kReadPieceBytes);
    // The reason is set before the abort, whose finished signal may run the handler below straight
    // away. The first reason stays, so a later one cannot cover the real cause.
    const auto fail = [reply](const QString& why) {
        if (reply->property(kFailureProperty).toString().isEmpty())
            reply->setProperty(kFailureProperty, why);
        reply->abort();
    };
    // A deadline for the whole call: a transfer time-out would only limit a pause.
    QTimer::singleShot(timeoutMs, reply,
                       [fail, timeoutMs] { fail(QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0)); });
    const auto tooLarge = [reply, fail, byteCap] {
        reply->setProperty(kTooLargeProperty, true);
        fail(QStringLiteral("answer larger than %1 bytes").arg(byteCap));
    };
    // An announced length over the cap ends the call before its body is read. A missing length
    // reads as 0 and passes; the count in take then decides.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, byteCap] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > byteCap)
            tooLarge();
    });
    auto body = std::make_shared<QByteArray>();
    const auto take = [reply, body, tooLarge, byteCap] {
        // An abort closes the reply, which ends the loop.
        while (reply->isOpen() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kReadPieceBytes);
            // Checked before appending, so the body never grows past the cap; an answer of exactly
            // byteCap bytes is accepted.
            if (body->size() + piece.size() > byteCap) {
                tooLarge();
                return;
            }
            body->append(piece);
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, take, done] {
        // The last bytes may still be unread. This comes before the properties are read, because
        // it can itself find the answer too large.
        take();
        // Deleted later, as this runs inside a signal of the reply.
        reply->deleteLater();
        CallResult result;
        result.failure = reply->property(kFailureProperty).toString();
        result.tooLarge = reply->property(kTooLargeProperty).toBool();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An aborted call may already have a status from its headers; it is cleared so that a cut
        // answer is not taken for a whole one. Status 0 without a reason means no HTTP answer
        // came, and Qt's error text explains it. Otherwise even an error status delivers its body.
        if (!result.failure.isEmpty())
            result.status = 0;
        else if (result.status == 0)
            result.failure = scrubbed(reply->errorString());
        else
            result.body = std::move(*body);
        if (result.status == 429)
            result.retryAfterMs = retryAfterMsOf(reply->rawHeader("Retry-After"), m_clock());
        done(result);
    });
}

void BrowseClient::logCall(const QString& what, const CallResult& result, qint64 startedMs, int cost,
                           int callsToday) const
{
    if (!m_log)
        return;
    // Only the size of the body is logged, not its content.
    const QString outcome = result.failure.isEmpty()
                                ? QStringLiteral("status=%1 bytes=%2").arg(result.status).arg(result.body.size())
                                : QStringLiteral("failed=\"%1\"").arg(scrubbed(result.failure));
    // One pass of arg(): a "%" inside the texts stays as it is.
    m_log(QStringLiteral("%1 marketplace-call %2 %3 ms=%4 cost=%5 calls-today=%6/%7")
              .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), what, outcome,
                   QString::number(m_clock() - startedMs), QString::number(cost), QString::number(callsToday),
                   QString::number(m_settings.dailyCalls)));
}

QString BrowseClient::scrubbed(QString text) const
{
    const BrowseCredentials& keys = m_settings.credentials;
    // The pair is blotted out in its encoded form too, as the token request's header carries it.
    const QByteArray pair = (keys.clientId + QLatin1Char(':') + keys.clientSecret).toUtf8().toBase64();
    for (const QString& secret :
         {keys.clientSecret, keys.clientId, QString::fromLatin1(m_token), QString::fromLatin1(pair)}) {
        // m_token is empty until a token arrives, and replacing an empty text would put stars
        // between all the characters.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

} // namespace quorvel::service
