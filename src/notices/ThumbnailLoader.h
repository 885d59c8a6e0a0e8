#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace quorvel {

// Loads item pictures in the background for notices: only http and https
// addresses, the body capped as it arrives and the whole load given up at
// its time limit (a host that drips a byte now and then never holds it),
// decoded straight at the size it is shown at (never at full size first).
class ThumbnailLoader : public QObject
{
public:
    static constexpr qint64 kPictureCap = 2 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kTimeLimit{15000};

    explicit ThumbnailLoader(QObject* parent = nullptr, std::chrono::milliseconds timeLimit = kTimeLimit);

    // Calls done on this thread with the picture fitted into `size`, or a
    // null image when it cannot be had. Nothing is called once `receiver`
    // is gone.
    void load(const QString& address, QSize size, QObject* receiver, std::function<void(const QImage&)> done);

private:
    QNetworkAccessManager* m_client = nullptr;
    const std::chrono::milliseconds m_timeLimit;
};

// Decodes picture bytes fitted into `size` (aspect kept); null when they
// are no picture or claim more than kMostPicturePixels.
QImage decodeFitted(const QByteArray& bytes, QSize size);

} // namespace quorvel
