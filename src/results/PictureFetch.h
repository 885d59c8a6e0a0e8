#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace quorvel {

class BoundedReply;

// How much of one results picture is taken, and for how long. Gallery
// pictures are some kilobytes and come in well under a second.
struct PictureLimits
{
    qint64 maxBytes = 1024 * 1024;
    int deadlineMs = 15000; // the whole transfer, redirects included
    int silenceMs = 8000; // no byte for this long ends it sooner
    QByteArray acceptedTypes = QByteArrayLiteral("image/*"); // the request's Accept
};

// One picture of the results page fetched with the program's own client,
// bounded by bytes and time as every read from outside is: past the byte cap
// or the deadline the transfer is broken off. Reports exactly once, with
// fetched or failed, unless destroyed first, which aborts the transfer.
class PictureFetch : public QObject
{
    Q_OBJECT
public:
    PictureFetch(QNetworkAccessManager& network, const QUrl& address, const PictureLimits& limits,
                 QObject* parent = nullptr);
    ~PictureFetch() override;

signals:
    // contentType: the answer's image type, "application/octet-stream" when
    // it named none.
    void fetched(const QByteArray& bytes, const QByteArray& contentType);
    void failed(const QString& why);

private:
    void finish();

    struct ReplyDeleter
    {
        void operator()(QNetworkReply* reply) const;
    };
    std::unique_ptr<QNetworkReply, ReplyDeleter> m_reply;
    std::unique_ptr<BoundedReply> m_bounded; // goes before the reply it watches
    QTimer* m_deadline = nullptr;
    QByteArray m_bytes;
    bool m_reported = false;
};

} // namespace quorvel
