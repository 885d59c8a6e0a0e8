#pragma once

// A local stand-in for the marketplace's token endpoint and its Browse and
// Taxonomy resources, answering from the JSON fixtures in browse/. Tests
// point the bridge at it and read what it was asked.

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

namespace quorvel::service::test {

inline QByteArray browseFixture(const char* name)
{
    QFile file(QStringLiteral(BROWSE_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct StandInReply
{
    int status = 200;
    QByteArray body;
    int delayMs = 0;
};

class BrowseStandIn final : public QAbstractHttpServer
{
public:
    struct Asked
    {
        QString path;
        QUrlQuery query;
        QByteArray marketplace; // X-EBAY-C-MARKETPLACE-ID
        QByteArray authorization;
        QByteArray body;
    };

    QByteArray expectedBasic; // "Basic base64(id:secret)"
    int tokenLifetimeSeconds = 7200;
    // Answers item_summary searches; by default the fixture page.
    std::function<StandInReply(const Asked&)> searchReply = [](const Asked&) {
        return StandInReply{200, browseFixture("search_page.json"), 0};
    };
    QByteArray treeVersion = "119";
    // Told when an answer goes out, after its delay.
    std::function<void(const Asked&)> replied;

    QList<Asked> asked;
    int tokensIssued = 0;
    QStringList validTokens;

    quint16 start() { return m_port = listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QList<Asked> searches() const
    {
        QList<Asked> found;
        for (const Asked& a : asked) {
            if (a.path.endsWith(QLatin1String("/item_summary/search")))
                found.append(a);
        }
        return found;
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        Asked a{request.url().path(), QUrlQuery(request.url()), request.value("X-EBAY-C-MARKETPLACE-ID"),
                request.value("Authorization"), request.body()};
        asked.append(a);
        const StandInReply reply = answer(a);
        QPointer<QTcpSocket> alive(socket);
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        const auto send = [this, a, reply, alive, responder] {
            if (alive)
                QHttpServerResponse(QByteArrayLiteral("application/json"), reply.body,
                                    QHttpServerResponse::StatusCode(reply.status))
                    .write(std::move(*responder));
            if (replied)
                replied(a);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { }

private:
    quint16 m_port = 0;

    StandInReply answer(const Asked& a)
    {
        if (a.path == QLatin1String("/identity/v1/oauth2/token")) {
            if (a.authorization != expectedBasic || !a.body.contains("grant_type=client_credentials"))
                return {401, R"({"error":"invalid_client","error_description":"client authentication failed"})", 0};
            const QString token = QStringLiteral("token-%1").arg(++tokensIssued);
            validTokens.append(token);
            return {200,
                    QStringLiteral(R"({"access_token":"%1","expires_in":%2,"token_type":"Application Access Token"})")
                        .arg(token)
                        .arg(tokenLifetimeSeconds)
                        .toUtf8(),
                    0};
        }
        if (!validTokens.contains(QString::fromLatin1(a.authorization.mid(7))))
            return {401, R"({"errors":[{"errorId":1001,"message":"Invalid access token"}]})", 0};
        if (a.path.endsWith(QLatin1String("/item_summary/search")))
            return searchReply(a);
        if (a.path.endsWith(QLatin1String("/get_default_category_tree_id")))
            return {200, R"({"categoryTreeId":"0","categoryTreeVersion":")" + treeVersion + "\"}", 0};
        if (a.path.endsWith(QLatin1String("/category_tree/0"))) {
            QByteArray tree = browseFixture("category_tree.json");
            tree.replace("\"119\"", "\"" + treeVersion + "\"");
            return {200, tree, 0};
        }
        return {404, R"({"errors":[{"errorId":2002,"message":"Resource not found"}]})", 0};
    }
};

} // namespace quorvel::service::test
