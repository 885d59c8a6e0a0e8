#include "ServiceServer.h"

#include "CategoryFeed.h"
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
// The same installer under the name the Linux build asks for.
const QString kLinuxInstallerPath = QStringLiteral("/download/QuorvelAlert.run");

QHttpServerResponse Html(const QByteArray& page, Status status = Status::Ok)
{
    return QHttpServerResponse(kHtml, page, status);
}

QHttpServerResponse NotFound(const QString& path)
{
    return Html(NotFoundPage(path), Status::NotFound);
}

// Longest text kept of one value of an error report.
constexpr int kReportValueLimit = 200;

} // namespace

ServiceServer::ServiceServer(Marketplace& marketplace, EditionSettings edition, Clock clock, QObject* parent)
    : QAbstractHttpServer(parent), m_marketplace(marketplace), m_edition(std::move(edition)), m_clock(std::move(clock))
{
}

ServiceServer::~ServiceServer() = default;

quint16 ServiceServer::start(const QHostAddress& address, quint16 port, QString* error)
{
    auto listener = std::make_unique<GuardedTcpServer>(kMaxRequestBytes, this);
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

bool ServiceServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response = [&] {
        const auto method = request.method();
        if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head)
            return QHttpServerResponse(kText, QByteArrayLiteral("Only GET is served.\n"), Status::MethodNotAllowed);
        try {
            return respond(request, request.url().path());
        } catch (const std::exception&) {
            return QHttpServerResponse(kText, QByteArrayLiteral("Internal error.\n"), Status::InternalServerError);
        }
    }();
    log(request, response);
    response.write(makeResponder(request, socket));
    return true;
}

void ServiceServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response = NotFound(request.url().path());
    log(request, response);
    response.write(makeResponder(request, socket));
}

QHttpServerResponse ServiceServer::respond(const QHttpServerRequest& request, const QString& path)
{
    const qint64 now = m_clock();
    if (path == kSearchPath)
        return search(request, now);
    if (path == QStringLiteral("/register/error.php"))
        return recordError(request, now);
    if (path == QStringLiteral("/mbin/cats.zip"))
        return categoryFeed(now);
    if (path == QStringLiteral("/updates.php"))
        return QHttpServerResponse(kText, UpdateReply(m_edition.version, m_edition.notes));
    if (path == kInstallerPath || path == kLinuxInstallerPath)
        return download(m_edition.installer, path);
    if (path == kInstallerPath + QStringLiteral(".sig") || path == kLinuxInstallerPath + QStringLiteral(".sig"))
        return download(m_edition.installerSignature, path);
    if (path == QStringLiteral("/tutorial/") || path == QStringLiteral("/tutorial"))
        return Html(TutorialPage());
    if (path == QStringLiteral("/program_recommended_links.php"))
        return Html(RecommendedLinksPage());
    if (path == QStringLiteral("/share/") || path == QStringLiteral("/share"))
        return Html(SharePage());
    if (path == QStringLiteral("/donate/") || path == QStringLiteral("/donate"))
        return Html(DonatePage());
    if (path == QStringLiteral("/"))
        return Html(IndexPage());
    if (path.startsWith(QStringLiteral("/img/")))
        return picture(path.mid(5));
    if (path.startsWith(QStringLiteral("/itm/")))
        return itemPage(path.mid(5), now);
    if (path.startsWith(QStringLiteral("/rover/")))
        return affiliateRedirect(request);
    return NotFound(path);
}

QHttpServerResponse ServiceServer::search(const QHttpServerRequest& request, qint64 nowMs)
{
    const QueryKeys keys = DecodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    const auto parsed = ParseSearchRequest(keys);
    if (const auto* error = std::get_if<ServiceError>(&parsed))
        return QHttpServerResponse(kXml, WriteErrorAnswer(*error, nowMs));
    const auto& criteria = std::get<SearchCriteria>(parsed);
    const SearchOutcome outcome = m_marketplace.search(criteria, nowMs);
    return QHttpServerResponse(
        kXml, WriteSearchAnswer(outcome, criteria, nowMs, baseUrl(request), m_marketplace.categories()));
}

QHttpServerResponse ServiceServer::recordError(const QHttpServerRequest& request, qint64 nowMs)
{
    const QueryKeys keys = DecodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    if (m_errorReports.size() >= kKeptErrorReports)
        m_errorReports.removeFirst();
    m_errorReports.append({keys.value(QStringLiteral("t")).left(kReportValueLimit),
                           keys.value(QStringLiteral("c")).left(kReportValueLimit), nowMs});
    return QHttpServerResponse(kText, QByteArrayLiteral("OK"));
}

QHttpServerResponse ServiceServer::categoryFeed(qint64 nowMs)
{
    // Made once: the tree does not change while the service runs.
    if (m_feedArchive.isEmpty())
        m_feedArchive = CategoryFeedArchive(m_marketplace.categories(), nowMs);
    if (m_feedArchive.isEmpty())
        return QHttpServerResponse(kText, QByteArrayLiteral("The feed could not be made.\n"), Status::InternalServerError);
    return QHttpServerResponse(QByteArrayLiteral("application/zip"), m_feedArchive);
}

QHttpServerResponse ServiceServer::picture(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,18})\\.(jpg|png)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return NotFound(QStringLiteral("/img/") + name);
    const bool jpeg = match.captured(2) == QStringLiteral("jpg");
    const QByteArray image = RenderItemPicture(match.captured(1).toLongLong(), jpeg ? PictureFormat::Jpeg : PictureFormat::Png);
    if (image.isEmpty())
        return QHttpServerResponse(kText, QByteArrayLiteral("The picture could not be made.\n"), Status::InternalServerError);
    return QHttpServerResponse(jpeg ? QByteArrayLiteral("image/jpeg") : QByteArrayLiteral("image/png"), image);
}

QHttpServerResponse ServiceServer::itemPage(const QString& idText, qint64 nowMs)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    const std::optional<Listing> listing = ok ? m_marketplace.item(id, nowMs) : std::nullopt;
    return Html(ItemPage(listing, nowMs, m_marketplace.categories()), listing ? Status::Ok : Status::NotFound);
}

QHttpServerResponse ServiceServer::affiliateRedirect(const QHttpServerRequest& request)
{
    const QueryKeys keys = DecodeQueryKeys(request.url().query(QUrl::FullyEncoded).toLatin1());
    QString item = keys.value(QStringLiteral("item"));
    if (item.isEmpty())
        item = keys.value(QStringLiteral("ext"));
    bool ok = false;
    const qint64 id = item.toLongLong(&ok);
    if (!ok || id <= 0)
        return NotFound(request.url().path());
    QHttpServerResponse response(Status::Found);
    response.setHeader(QByteArrayLiteral("Location"), ItemPageUrl(baseUrl(request), id).toLatin1());
    return response;
}

QHttpServerResponse ServiceServer::download(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty())
        return NotFound(path);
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
    QHostAddress address = m_address;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        address = QHostAddress(QHostAddress::LocalHost);
    const QString name = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("http://%1:%2").arg(name).arg(port());
}

void ServiceServer::log(const QHttpServerRequest& request, const QHttpServerResponse& response) const
{
    if (!m_log)
        return;
    QString target = request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
    if (target.size() > 300)
        target = target.left(300) + QStringLiteral("...");
    const QString method = QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())));
    m_log(QStringLiteral("%1 %2 %3 %4 %5 %6")
              .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), request.remoteAddress().toString(),
                   method.isEmpty() ? QStringLiteral("?") : method.toUpper(), target)
              .arg(int(response.statusCode()))
              .arg(response.data().size()));
}

} // namespace quorvel::service
