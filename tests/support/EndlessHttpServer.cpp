/*
 * Gives each connection one endless answer, on a thread of its own, and counts what went out. Once
 * the end of a request head has arrived and the set delay has passed, the answer's head is written
 * and a generator chosen by the endless mode supplies piece after piece. Every report of written
 * bytes raises the counters and refills the socket's queue, so the client's reading sets the pace.
 * The counters are atomics in the owner, whose destructor waits for the thread before they go.
 */
#include "EndlessHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <zlib.h>

namespace quorvel::test {

namespace {

const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");
constexpr qint64 kPieceBytes = 64 * 1024;
// Kept waiting in the socket: enough to keep the line full, small enough
// that the count stays close to what the client took.
constexpr qint64 kQueuedBytes = 256 * 1024;
// The system's send buffer of each connection, kept small for the same reason.
constexpr int kSendBufferBytes = 64 * 1024;

} // namespace

// Lives on the server's thread with its sockets and reaches the owner's options and counters
// through a reference, so it must be gone before the owner is.
class EndlessHttpServer::Connections : public QObject
{
public:
    explicit Connections(EndlessHttpServer& owner) : m_owner(owner), m_server(new QTcpServer(this))
    {
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }

    // Names no port, so the system picks a free one; 0 means that listening failed.
    quint16 listen() { return m_server->listen(QHostAddress::LocalHost) ? m_server->serverPort() : 0; }

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        ++m_owner.m_open;
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --m_owner.m_open;
            socket->deleteLater();
        });
        auto head = std::make_shared<QByteArray>();
        auto sentHere = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, sentHere] {
            if (head->contains(kEndOfHead)) {
                socket->readAll(); // one request per connection
                return;
            }
            *head += socket->readAll();
            // A head may come in pieces, such as one ending in "\r\n\r" and then "\n", so the
            // search covers all that has arrived, not just the latest piece.
            if (!head->contains(kEndOfHead))
                return;
            ++m_owner.m_requests;
            QTimer::singleShot(m_owner.m_options.headDelayMs, socket,
                               [this, socket, sentHere] { answer(socket, sentHere); });
        });
    }

    void answer(QTcpSocket* socket, const std::shared_ptr<qint64>& sentHere)
    {
        const Options& options = m_owner.m_options;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(options.status) + " Endless\r\nConnection: close\r\n";
        if (options.announcedLength >= 0)
            head += "Content-Length: " + QByteArray::number(options.announcedLength) + "\r\n";
        std::function<QByteArray()> next;
        switch (options.endless) {
        case Endless::Body:
            socket->write(head + "Content-Type: text/plain\r\n\r\n");
            next = [] { return QByteArray(kPieceBytes, 'x'); };
            break;
        case Endless::HeaderLine:
            socket->write(head + "X-Endless: ");
            next = [] { return QByteArray(kPieceBytes, 'h'); };
            break;
        case Endless::HeaderLines:
            socket->write(head);
            // The line is 20 bytes long, so a piece holds 65536 / 20 = 3276 whole lines, 65520
            // bytes.
            next = [] { return QByteArrayLiteral("X-Again: and again\r\n").repeated(kPieceBytes / 20); };
            break;
        case Endless::GzipBody: {
            socket->write(head + "Content-Type: text/xml\r\nContent-Encoding: gzip\r\n\r\n");
            // Copies of the generator share this one stream, so every piece continues the same
            // gzip data. It is freed with the last copy, when the socket's handlers go.
            auto stream = std::shared_ptr<z_stream>(new z_stream{}, [](z_stream* z) {
                deflateEnd(z);
                delete z;
            });
            // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
            deflateInit2(stream.get(), 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
            next = [stream] {
                // A megabyte of zeros packs into about a kilobyte.
                static QByteArray zeros(1024 * 1024, '\0');
                QByteArray packed(kPieceBytes, Qt::Uninitialized);
                stream->next_in = reinterpret_cast<Bytef*>(zeros.data());
                stream->avail_in = uInt(zeros.size());
                stream->next_out = reinterpret_cast<Bytef*>(packed.data());
                stream->avail_out = uInt(packed.size());
                // The sync flush brings out all the input packed so far, so the client can unpack
                // each piece as it comes. The stream itself is never finished.
                deflate(stream.get(), Z_SYNC_FLUSH);
                packed.truncate(packed.size() - qsizetype(stream->avail_out));
                return packed;
            };
            break;
        }
        }
        const auto fill = [socket, sentHere, next, limit = options.hardLimit] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueuedBytes) {
                // Written and queued bytes count together. The check comes before a piece is
                // added, so a connection can pass the limit by less than one piece.
                if (*sentHere + socket->bytesToWrite() >= limit) {
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(next());
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, sentHere, fill](qint64 written) {
            *sentHere += written;
            const qint64 total = m_owner.m_sent += written;
            if (m_owner.m_onSent)
                m_owner.m_onSent(total);
            fill();
        });
        fill();
    }

    EndlessHttpServer& m_owner;
    QTcpServer* m_server;
};

EndlessHttpServer::EndlessHttpServer(const Options& options) : m_options(options)
{
    m_thread.setObjectName(QStringLiteral("EndlessHttpServer"));
    m_thread.start();
    m_connections = new Connections(*this);
    m_connections->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_connections, &QObject::deleteLater);
    // Blocks until the port is known, so m_port can be read without a lock afterwards. The object
    // must have moved by now: a blocking call to the caller's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_connections, [this] { m_port = m_connections->listen(); }, Qt::BlockingQueuedConnection);
}

EndlessHttpServer::~EndlessHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

QString EndlessHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString EndlessHttpServer::url(const QString& path) const
{
    return base() + path;
}

} // namespace quorvel::test
