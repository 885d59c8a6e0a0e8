#pragma once

#include "checking/FoundItems.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace quorvel {

class ThumbnailLoader;

// The rich part of a new-items notice: a row per item (at most three) with
// its thumbnail, title and price. The thumbnails are loaded in the
// background when the rows first come into view (a pass that finds many
// new items fetches no pictures for notices nobody looks at), at the size
// shown, a placeholder standing in meanwhile and on failure; the
// title is plain text, shortened to fit. A click on a row asks for the item's
// page; an auction's row has a "Watch" button that asks for a reminder
// before it ends.
class NoticeItemRows : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 3;
    static constexpr int kThumbnailSide = 36;

    NoticeItemRows(const QList<FoundItem>& items, ThumbnailLoader* loader, QWidget* parent = nullptr);

signals:
    void itemClicked(const QString& itemId);
    void watchRequested(const quorvel::FoundItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRow(const FoundItem& item);

    struct PendingPicture
    {
        QString address;
        QLabel* label = nullptr;
    };
    QList<PendingPicture> m_pending;
    ThumbnailLoader* m_loader = nullptr;
};

// The grey picture that stands for a thumbnail not (yet) there.
QPixmap thumbnailPlaceholder(int side);

} // namespace quorvel
