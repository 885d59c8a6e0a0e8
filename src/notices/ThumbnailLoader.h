#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>

class QNetworkAccessManager;

namespace quorvel {

// Loads item pictures in the background for notices: only http and https
// addresses, the body capped as it arrives, decoded straight at the size it
// is shown at (never at full size first).
class ThumbnailLoader : public QObject
{
public:
    static constexpr qint64 kPictureCap = 2 * 1024 * 1024;
    static constexpr int kTimeLimitMs = 15000;

    explicit ThumbnailLoader(QObject* parent = nullptr);

    // Calls done on this thread with the picture fitted into `size`, or a
    // null image when it cannot be had. Nothing is called once `receiver`
    // is gone.
    void load(const QString& address, QSize size, QObject* receiver, std::function<void(const QImage&)> done);

private:
    QNetworkAccessManager* m_client = nullptr;
};

// Decodes picture bytes fitted into `size` (aspect kept); null when they
// are no picture.
QImage decodeFitted(const QByteArray& bytes, QSize size);

} // namespace quorvel
