#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace quorvel::test {

// A hostile HTTP server on 127.0.0.1, on a thread of its own so that it
// writes as fast as the client takes the bytes: every request is answered
// with the given status and a body that never ends, or with a head that
// never ends, or with a gzip body that unpacks to ever more zeros. A connection ends when
// the client hangs up, or when the server has sent `hardLimit` bytes on it,
// so that a client that never stops reading still lets the test end.
//
// It counts the bytes the system took from it: at least what any client
// read, more only by what the two sockets' buffers still held.
class EndlessHttpServer
{
public:
    // What never ends.
    enum class Endless {
        Body,
        HeaderLine, // one header line, never finished
        HeaderLines, // header line after header line
        GzipBody, // "Content-Encoding: gzip", unpacking to zeros without end
    };

    struct Options
    {
        int status = 200;
        qint64 announcedLength = -1; // sent as Content-Length when >= 0
        qint64 hardLimit = 1LL << 30;
        Endless endless = Endless::Body;
        int headDelayMs = 0; // the server thinks this long before it answers
    };

    explicit EndlessHttpServer(const Options& options);
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    QString base() const; // "http://127.0.0.1:<port>"
    QString url(const QString& path) const;

    qint64 bytesSent() const { return m_sent.load(); }
    int requests() const { return m_requests.load(); }
    int openConnections() const { return m_open.load(); }
    // Called on the server's thread whenever bytes went out, with the total
    // so far. Set it before the first request.
    void setOnSent(std::function<void(qint64 total)> onSent) { m_onSent = std::move(onSent); }

private:
    class Connections;

    const Options m_options;
    QThread m_thread;
    Connections* m_connections = nullptr; // lives on m_thread
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
    std::function<void(qint64)> m_onSent;
};

} // namespace quorvel::test
