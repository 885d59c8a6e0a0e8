/*
 * Serves a marketplace over HTTP. Pages, pictures, downloads and status are made within
 * handleRequest, while searches and the category feed are handed to the marketplace, which calls
 * back when it has the answer. These later answers go through pending, guarded and finish, which
 * keep the count of answers under way. drain stops the listening and waits for that count to reach
 * zero, up to a time limit. Every response passes through log on its way out, where requests are
 * counted. start has to succeed before port gives anything but 0.
 */
#include "ServiceServer.h"

#include "AskerAddress.h"
#include "GuardedTcpServer.h"
#include "Pages.h"
#include "Pictures.h"
#include "SearchAnswer.h"
#include "SearchRequest.h"
#include "Updates.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <exception>

namespace quorvel::service {

namespace {

using Status = QHttpServerResponse::StatusCode;

const QByteArray kHtml = QByteArrayLiteral("text/html; charset=utf-8");
const QByteArray kText = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray kXml = QByteArrayLiteral("text/xml; charset=utf-8");
const QByteArray kBinary = QByteArrayLiteral("application/octet-stream");

const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");
const QString kInstallerPath = QStringLiteral("/download/QuorvelAlert.exe");
const QString kFeedPath = QStringLiteral("/mbin/cats.zip");
// The same installer under the name the Linux build asks for.
const QString kLinuxInstallerPath = QStringLiteral("/download/QuorvelAlert.run");
// The installer's signed manifest lies beside it.
const QString kManifestSuffix = QStringLiteral(".manifest");

QHttpServerResponse html(const QByteArray& page, Status status = Status::Ok)
{
    return QHttpServerResponse(kHtml, page, status);
}

QHttpServerResponse internalError()
{
    return QHttpServerResponse(kText, QByteArrayLiteral("Internal error.\n"), Status::InternalServerError);
}

QHttpServerResponse notFound(const QString& path)
{
    return html(notFoundPage(path), Status::NotFound);
}

// Longest text kept of one value of an error report.
constexpr int kReportValueLimit = 200;

} // namespace

ServiceServer::ServiceServer(Marketplace& marketplace, EditionSettings edition, Clock clock, QObject* parent)
    : QAbstractHttpServer(parent), m_marketplace(marketplace), m_edition(std::move(edition)), m_clock(std::move(clock))
{
}

ServiceServer::~ServiceServer() = default;

// Returns the port really bound, which matters when 0 was asked for, or 0 on failure with the
// reason in error. error must not be null. On failure the unique_ptr deletes the new listener and
// m_listener stays as it was.
quint16 ServiceServer::start(const QHostAddress& address, quint16 port, QString* error)
{
    GuardedTcpServer::Limits limits = m_limits;
    limits.maxRequestBytes = kMaxRequestBytes;
    auto listener = std::make_unique<GuardedTcpServer>(limits, this);
    if (!listener->listen(address, port)) {
        *error = listener->errorString();
        return 0;
    }
    m_address = address;
    m_listener = listener.release();
    bind(m_listener);
    return m_listener->serverPort();
}

quint16 ServiceServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

// An answer the marketplace gives later: the socket may be gone by then.
struct PendingAnswer
{
    QHttpServerResponder responder;
    // Turns null by itself when Qt deletes the socket, which is how finish learns that the client
    // has gone.
    QPointer<QTcpSocket> socket;
    RequestSummary summary;
};

// Searches and the feed return before their answer need exist and are written by finish; the rest
// is logged and written here. A POST to one of those paths matches no special case and gets the
// 405 below. true tells Qt that the request is taken.
bool ServiceServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const auto method = request.method();
    const bool readOnly = method == QHttpServerRequest::Method::Get || method == QHttpServerRequest::Method::Head;
    if (readOnly && request.url().path() == kSearchPath) {
        startSearch(request, socket);
        return true;
    }
    if (readOnly && request.url().path() == kFeedPath) {
        startCategoryFeed(request, socket);
        return true;
    }
    if (readOnly
        && (request.url().path() == QLatin1String("/healthz") || request.url().path() == QLatin1String("/metrics"))) {
        // Made before the request is logged, so the counters passed on do not yet include this
        // request itself.
        const QHttpServerResponse response = statusPage(request.url().path());
        log(summarize(request), response);
        response.write(makeResponder(request, socket));
        return true;
    }
    // A std::exception while a page is made becomes a 500 answer here rather than leaving
    // handleRequest, so the client still gets a response and a log line is written.
    QHttpServerResponse response = [&] {
        if (!readOnly)
            return QHttpServerResponse(kText, QByteArrayLiteral("Only GET is served.\n"), Status::MethodNotAllowed);
        try {
            return respond(request, request.url().path());
        } catch (const std::exception&) {
            return internalError();
        }
    }();
    log(summarize(request), response);
    response.write(makeResponder(request, socket));
    return true;
}

void ServiceServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response = notFound(request.url().path());
    log(summarize(request), response);
    response.write(makeResponder(request, socket));
}

// Paths are compared exactly, and forms without the last slash are listed where they count. /img/,
// /itm/ and /rover/ are prefixes; mid(5) cuts the first two, so /itm/123 hands on 123. Anything
// else gets the 404 page.
QHttpServerResponse ServiceServer::respond(const QHttpServerRequest& request, const QString& path)
{
    const qint64 now = m_clock();
    if (path == QStringLiteral("/register/error.php"))
        return recordError(request, now);
    if (path == QStringLiteral("/updates.php"))
        return QHttpServerResponse(kText, updateReply(m_edition.version, m_edition.notes));
    if (path == kInstallerPath || path == kLinuxInstallerPath)
        return download(m_edition.installer, path);
    if (path == kInstallerPath + kManifestSuffix || path == kLinuxInstallerPath + kManifestSuffix)
        return download(m_edition.installerManifest, path);
    if (path == QStringLiteral("/tutorial/") || path == QStringLiteral("/tutorial"))
        return html(tutorialPage());
    if (path == QStringLiteral("/program_recommended_links.php"))
        return html(recommendedLinksPage());
    if (path == QStringLiteral("/share/") || path == QStringLiteral("/share"))
        return html(sharePage());
    if (path == QStringLiteral("/donate/") || path == QStringLiteral("/donate"))
        return html(donatePage());
    if (path == QStringLiteral("/"))
        return html(indexPage());
    if (path.startsWith(QStringLiteral("/img/")))
        return picture(path.mid(5));
    if (path.startsWith(QStringLiteral("/itm/")))
        return serveItemPage(path.mid(5), now);
    if (path.startsWith(QStringLiteral("/rover/")))
        return affiliateRedirect(request);
    return notFound(path);
}

// Each call has to be matched by one finish, which takes the count down again. A missing one would
// keep drain waiting until its time limit.
std::shared_ptr<PendingAnswer> ServiceServer::pending(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ++m_counters.answersUnderWay;
    return std::make_shared<PendingAnswer>(PendingAnswer{makeResponder(request, socket), socket, summarize(request)});
}

// The log line is written and the count lowered even when the client has left; otherwise a closed
// connection would hold up drain.
void ServiceServer::finish(PendingAnswer& answer, const QHttpServerResponse& response)
{
    log(answer.summary, response);
    if (answer.socket)
        response.write(std::move(answer.responder));
    --m_counters.answersUnderWay;
    drainedIfIdle();
}

// Only a success ends the run of failures. After 23, another error and 23 again the run stands at
// 2; the next good search sets it to 0. Requests that could not be parsed are counted here too.
void ServiceServer::countSearch(const std::optional<ServiceError>& error)
{
    ++m_counters.searches;
    if (!error) {
        m_counters.marketplaceFailuresInARow = 0;
        return;
    }
    ++m_counters.searchErrors[error->errorCode];
    // 23: the call got no answer (unreachable, too slow, too large, no token).
    if (error->errorCode == QLatin1String("23"))
        ++m_counters.marketplaceFailuresInARow;
}

QHttpServerResponse ServiceServer::statusPage(const QString& path) const
{
    const std::optional<BridgeStatus> bridge = m_bridgeStatus ? std::optional<BridgeStatus>(m_bridgeStatus())
                                                              : std::nullopt;
    if (path == QLatin1String("/metrics"))
        return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"),
                                   metricsAnswer(m_counters, bridge));
    int status = 200;
    const QByteArray body = healthAnswer(m_counters, bridge, &status);
    return QHttpServerResponse(QByteArrayLiteral("application/json"), body, Status(status));
}

// Calls drained once, either when no answer is under way or after withinMs, whichever comes first.
// The limit only stops the waiting; answers still open then are not cut off here.
void ServiceServer::drain(int withinMs, std::function<void()> drained)
{
    m_counters.draining = true;
    m_drained = std::move(drained);
    if (m_listener)
        m_listener->close();
    QTimer::singleShot(withinMs, this, [this] {
        // std::exchange empties m_drained as it takes it, so this timer and the one in
        // drainedIfIdle cannot both report: the later finds nothing. Both have the server as
        // context and die with it.
        if (const auto tell = std::exchange(m_drained, nullptr))
            tell();
    });
    drainedIfIdle();
}

void ServiceServer::drainedIfIdle()
{
    if (!m_counters.draining || m_counters.answersUnderWay > 0 || !m_drained)
        return;
    // Told from the event loop: the answer that ended the drain is still
    // being written.
    QTimer::singleShot(0, this, [this] {
        if (const auto tell = std::exchange(m_drained, nullptr))
            tell();
    });
}

// Whatever start throws has to come before it calls back: an answer already finished has given up
// its responder and would be counted down twice.
void ServiceServer::guarded(PendingAnswer& answer, const std::function<void()>& start)
{
    // A marketplace that answers at once may fail on the way, as any answer may.
    try {
        start();
    } catch (const std::exception&) {
        finish(answer, internalError());
    }
}

void ServiceServer::startSearch(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const qint64 now = m_clock();
    const std::shared_ptr<PendingAnswer> answer = pending(request, socket);
    // Taken fully encoded, so an ampersand inside a value is still %26 and cannot be mistaken for
    // the one between keys.
    const QueryKeys keys = decodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    auto parsed = parseSearchRequest(keys);
    if (const auto* error = std::get_if<ServiceError>(&parsed)) {
        countSearch(*error);
        finish(*answer, QHttpServerResponse(kXml, writeErrorAnswer(*error, now)));
        return;
    }
    auto& criteria = std::get<SearchCriteria>(parsed);
    criteria.asker = askerKey(request.remoteAddress(), request.value(QByteArrayLiteral("X-Forwarded-For")),
                              m_trustedProxies);
    const QString base = baseUrl(request);
    const QPointer<ServiceServer> self(this);
    // Copies what it needs, as the request and the locals may be gone when the marketplace calls.
    // The server is held weakly and the answer by shared pointer; if the server has been
    // destroyed, nothing is written.
    const auto done = [self, answer, criteria, now, base](const SearchResult& result) {
        if (!self)
            return;
        self->countSearch(result.error);
        // The XML is built before finish is entered, so when writing it throws, the answer is
        // still unspent and the catch can finish it with a 500.
        try {
            self->finish(*answer, result.error
                                      ? QHttpServerResponse(kXml, writeErrorAnswer(*result.error, now))
                                      : QHttpServerResponse(kXml, writeSearchAnswer(result.outcome, criteria, now, base,
                                                                                    self->m_marketplace.categories())));
        } catch (const std::exception&) {
            self->finish(*answer, internalError());
        }
    };
    guarded(*answer, [&] { m_marketplace.startSearch(criteria, now, done); });
}

void ServiceServer::startCategoryFeed(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const std::shared_ptr<PendingAnswer> answer = pending(request, socket);
    const QPointer<ServiceServer> self(this);
    const auto done = [self, answer](const QByteArray& archive) {
        if (!self)
            return;
        // An empty archive is the marketplace's sign of failure and becomes a 500, not an empty
        // zip.
        self->finish(*answer, archive.isEmpty()
                                  ? QHttpServerResponse(kText, QByteArrayLiteral("The feed could not be made.\n"),
                                                        Status::InternalServerError)
                                  : QHttpServerResponse(QByteArrayLiteral("application/zip"), archive));
    };
    guarded(*answer, [&] { m_marketplace.startCategoryFeed(m_clock(), done); });
}

QHttpServerResponse ServiceServer::recordError(const QHttpServerRequest& request, qint64 nowMs)
{
    const QueryKeys keys = decodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    // Makes room before adding, and the oldest report is the one to go.
    if (m_errorReports.size() >= kKeptErrorReports)
        m_errorReports.removeFirst();
    m_errorReports.append({keys.value(QStringLiteral("t")).left(kReportValueLimit),
                           keys.value(QStringLiteral("c")).left(kReportValueLimit), nowMs});
    return QHttpServerResponse(kText, QByteArrayLiteral("OK"));
}

QHttpServerResponse ServiceServer::picture(const QString& name)
{
    // At most 18 digits, so the number fits in a qint64 and toLongLong below cannot overflow.
    // 12.jpg gives 12 and a JPEG; 12.gif gives the 404 page.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,18})\\.(jpg|png)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return notFound(QStringLiteral("/img/") + name);
    const bool jpeg = match.captured(2) == QStringLiteral("jpg");
    const QByteArray image = renderItemPicture(match.captured(1).toLongLong(),
                                               jpeg ? PictureFormat::Jpeg : PictureFormat::Png);
    if (image.isEmpty())
        return QHttpServerResponse(kText, QByteArrayLiteral("The picture could not be made.\n"),
                                   Status::InternalServerError);
    return QHttpServerResponse(jpeg ? QByteArrayLiteral("image/jpeg") : QByteArrayLiteral("image/png"), image);
}

// An id that is no number and a number without a listing end alike: itemPage gets no listing and
// the status is 404.
QHttpServerResponse ServiceServer::serveItemPage(const QString& idText, qint64 nowMs)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    const std::optional<Listing> listing = ok ? m_marketplace.item(id, nowMs) : std::nullopt;
    return html(itemPage(listing, nowMs, m_marketplace.categories()), listing ? Status::Ok : Status::NotFound);
}

QHttpServerResponse ServiceServer::affiliateRedirect(const QHttpServerRequest& request)
{
    const QueryKeys keys = decodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    // item comes first and ext stands in when it is empty: item=&ext=123 leads to listing 123.
    // Zero, negative and non-numeric ids get the 404 page, so the redirect is made from a parsed
    // number alone.
    QString item = keys.value(QStringLiteral("item"));
    if (item.isEmpty())
        item = keys.value(QStringLiteral("ext"));
    bool ok = false;
    const qint64 id = item.toLongLong(&ok);
    if (!ok || id <= 0)
        return notFound(request.url().path());
    QHttpServerResponse response(Status::Found);
    response.setHeader(QByteArrayLiteral("Location"), m_marketplace.itemAddress(baseUrl(request), id).toUtf8());
    return response;
}

// Empty bytes count as a file that is not there and give a 404. The name is the last part of the
// path, so the Linux path saves as QuorvelAlert.run.
QHttpServerResponse ServiceServer::download(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty())
        return notFound(path);
    QHttpServerResponse response(kBinary, bytes);
    const QString name = path.section(QLatin1Char('/'), -1);
    response.setHeader(QByteArrayLiteral("Content-Disposition"),
                       QStringLiteral("attachment; filename=\"%1\"").arg(name).toLatin1());
    return response;
}

QString ServiceServer::baseUrl(const QHttpServerRequest& request) const
{
    // The address the client used, when it is a plain host[:port]; else the
    // one listened on.
    static const QRegularExpression plainHost(
        QStringLiteral("^([A-Za-z0-9.-]{1,100}|\\[[0-9A-Fa-f:.]{2,60}\\])(:\\d{1,5})?$"));
    const QString host = QString::fromLatin1(request.value(QByteArrayLiteral("Host")));
    if (plainHost.match(host).hasMatch())
        return QStringLiteral("http://") + host;
    // Addresses that stand for all interfaces name no machine a link could lead to, so the
    // loopback address takes their place. An IPv6 address gets brackets to keep its colons apart
    // from the port's.
    QHostAddress address = m_address;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        address = QHostAddress(QHostAddress::LocalHost);
    const QString name = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("http://%1:%2").arg(name).arg(port());
}

RequestSummary ServiceServer::summarize(const QHttpServerRequest& request)
{
    // Path and query stay percent-encoded, so a space in them is %20 and the log line can be split
    // at spaces.
    QString target = request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
    if (target.size() > 300)
        target = target.left(300) + QStringLiteral("...");
    const QString method = QString::fromLatin1(
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())));
    return {request.remoteAddress().toString(), method.isEmpty() ? QStringLiteral("?") : method.toUpper(), target};
}

void ServiceServer::log(const RequestSummary& request, const QHttpServerResponse& response)
{
    // Counted before the test for a log, so the number is right when no log is set.
    ++m_counters.requests;
    if (!m_log)
        return;
    // Joined, not formatted: the request line is outside text and may hold
    // "%3D" or "%1", which a format routine would read as its own markers.
    m_log(QStringList{QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), request.remote, request.method,
                      request.target, QString::number(int(response.statusCode())),
                      QString::number(response.data().size())}
              .join(QLatin1Char(' ')));
}

} // namespace quorvel::service
