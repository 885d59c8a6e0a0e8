#include "BrowseClient.h"

#include "BrowseAnswer.h"
#include "LocalSharedState.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace quorvel::service {

namespace {

constexpr qint64 kTokenAnswerCap = 64 * 1024;
// What an answer brings into memory at a time.
constexpr qint64 kReadPieceBytes = 64 * 1024;
const char* const kFailureProperty = "quorvelFailure";
const QString kTokenClaim = QStringLiteral("token");
// How often an instance looks for the token another one is renewing.
constexpr int kTokenPollMs = 50;

QUrl joined(const QUrl& base, const QString& pathAndQuery)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + pathAndQuery, QUrl::StrictMode);
}

} // namespace

BrowseClient::BrowseClient(Settings settings, Clock clock, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_clock(std::move(clock)), m_state(m_settings.sharedState)
{
    if (!m_state)
        m_state = std::make_shared<LocalSharedState>(m_clock);
}

QDate BrowseClient::today() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock(), Qt::UTC).date();
}

int BrowseClient::callsToday() const
{
    return m_state->callsOn(today(), m_settings.dailyCalls);
}

void BrowseClient::get(const QString& what, const QString& pathAndQuery, const Headers& headers, qint64 byteCap,
                       Done done, int timeoutMs)
{
    send({what, pathAndQuery, headers, byteCap, std::move(done), timeoutMs > 0 ? timeoutMs : m_settings.timeoutMs});
}

void BrowseClient::refuseSpent(const Call& call) const
{
    CallResult spent;
    spent.quotaSpent = true;
    spent.failure = QStringLiteral(
                        "The service has spent today's %1 marketplace calls; searches resume at midnight UTC.")
                        .arg(m_settings.dailyCalls);
    logCall(call.what, spent, m_clock(), 0, m_settings.dailyCalls);
    call.done(spent);
}

void BrowseClient::refuseUncounted(const Call& call) const
{
    CallResult uncounted;
    uncounted.failure = QStringLiteral("The day's marketplace calls cannot be counted now; try again shortly.");
    logCall(call.what, uncounted, m_clock(), 0, callsToday());
    call.done(uncounted);
}

void BrowseClient::send(Call call)
{
    // A spent budget asks for no token; with one at hand, spending the call
    // is the only question.
    if (!holdsToken() && callsToday() >= m_settings.dailyCalls) {
        refuseSpent(call);
        return;
    }
    withToken([this, call](const QString& failure) {
        if (!failure.isEmpty()) {
            call.done({0, {}, failure, false});
            return;
        }
        m_state->spendCall(today(), m_settings.dailyCalls, [this, call](const SharedState::Spending& spending) {
            if (!spending.calls) {
                spending.budgetSpent ? refuseSpent(call) : refuseUncounted(call);
                return;
            }
            const int calls = *spending.calls;
            QNetworkRequest request(joined(m_settings.apiBase, call.pathAndQuery));
            for (const auto& [name, value] : call.headers)
                request.setRawHeader(name, value);
            request.setRawHeader("Authorization", "Bearer " + m_token);
            request.setRawHeader("Accept", "application/json");
            const qint64 started = m_clock();
            transfer(request, nullptr, call.byteCap, call.timeoutMs,
                     [this, call, started, calls](const CallResult& result) {
                         logCall(call.what, result, started, 1, calls);
                         if (result.status == 401 && !call.renewed) {
                             // The token was withdrawn early: one fresh token, one more try.
                             m_state->dropToken(m_token);
                             m_token.clear();
                             m_tokenValidUntil = 0;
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
    return !m_token.isEmpty() && m_clock() < m_tokenValidUntil;
}

void BrowseClient::withToken(std::function<void(const QString& failure)> then)
{
    if (holdsToken()) {
        then(QString());
        return;
    }
    m_waitingForToken.append(std::move(then));
    if (m_tokenRequested)
        return;
    m_tokenRequested = true;
    m_tokenSought.start();
    seekToken();
}

void BrowseClient::takeSharedToken(std::function<void(bool taken)> then)
{
    m_state->token([this, then](const std::optional<SharedToken>& shared) {
        if (!shared || m_clock() >= shared->validUntilMs) {
            then(false);
            return;
        }
        m_token = shared->value;
        m_tokenValidUntil = shared->validUntilMs;
        handOutToken(QString());
        then(true);
    });
}

void BrowseClient::seekToken()
{
    takeSharedToken([this](bool taken) {
        if (taken)
            return;
        m_state->claim(kTokenClaim, m_settings.timeoutMs, [this](bool claimed) {
            if (claimed) {
                // The token may have come, and its renewer's claim gone, just before.
                takeSharedToken([this](bool found) {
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
            QTimer::singleShot(kTokenPollMs, this, [this] { seekToken(); });
        });
    });
}

void BrowseClient::requestToken()
{
    m_token.clear();
    QNetworkRequest request(joined(m_settings.authBase, QStringLiteral("/identity/v1/oauth2/token")));
    const QByteArray pair = (m_settings.credentials.clientId + QLatin1Char(':') + m_settings.credentials.clientSecret)
                                .toUtf8();
    request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = "grant_type=client_credentials&scope="
                            + QUrl::toPercentEncoding(QStringLiteral("https://api.ebay.com/oauth/api_scope"));
    const qint64 started = m_clock();
    transfer(request, &body, kTokenAnswerCap, m_settings.timeoutMs, [this, started](const CallResult& result) {
        logCall(QStringLiteral("token"), result, started, 0, callsToday());
        tokenArrived(result);
    });
}

void BrowseClient::tokenArrived(const CallResult& result)
{
    QString failure = result.failure;
    const QJsonObject answer = QJsonDocument::fromJson(result.body).object();
    const QByteArray token = answer.value(QStringLiteral("access_token")).toString().toLatin1();
    const qint64 lifetimeMs = tokenLifetimeMs(answer.value(QStringLiteral("expires_in")));
    if (failure.isEmpty() && (result.status != 200 || token.isEmpty() || lifetimeMs <= 0)) {
        const QString reason = answer.value(QStringLiteral("error_description")).toString().simplified().left(200);
        failure = QStringLiteral("The marketplace did not grant the service a token (status %1%2). Check the "
                                 "application keys.")
                      .arg(result.status)
                      .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    }
    if (failure.isEmpty()) {
        m_token = token;
        m_tokenValidUntil = m_clock() + std::max(lifetimeMs - kTokenMarginMs, lifetimeMs / 2);
        m_state->keepToken({m_token, m_tokenValidUntil});
    }
    m_state->release(kTokenClaim);
    handOutToken(scrubbed(failure));
}

void BrowseClient::handOutToken(const QString& failure)
{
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
    const auto fail = [reply](const QString& why) {
        if (reply->property(kFailureProperty).toString().isEmpty())
            reply->setProperty(kFailureProperty, why);
        reply->abort();
    };
    // A deadline for the whole call: a transfer time-out would only limit a pause.
    QTimer::singleShot(timeoutMs, reply,
                       [fail, timeoutMs] { fail(QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0)); });
    const auto tooLarge = [fail, byteCap] { fail(QStringLiteral("answer larger than %1 bytes").arg(byteCap)); };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, byteCap] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > byteCap)
            tooLarge();
    });
    auto body = std::make_shared<QByteArray>();
    const auto take = [reply, body, tooLarge, byteCap] {
        while (reply->isOpen() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kReadPieceBytes);
            if (body->size() + piece.size() > byteCap) {
                tooLarge();
                return;
            }
            body->append(piece);
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, take, done] {
        take();
        reply->deleteLater();
        CallResult result;
        result.failure = reply->property(kFailureProperty).toString();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!result.failure.isEmpty())
            result.status = 0;
        else if (result.status == 0)
            result.failure = scrubbed(reply->errorString());
        else
            result.body = std::move(*body);
        done(result);
    });
}

void BrowseClient::logCall(const QString& what, const CallResult& result, qint64 startedMs, int cost,
                           int callsToday) const
{
    if (!m_log)
        return;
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
    const QByteArray pair = (keys.clientId + QLatin1Char(':') + keys.clientSecret).toUtf8().toBase64();
    for (const QString& secret :
         {keys.clientSecret, keys.clientId, QString::fromLatin1(m_token), QString::fromLatin1(pair)}) {
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

} // namespace quorvel::service
