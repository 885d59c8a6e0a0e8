#pragma once

#include "checking/FoundItems.h"

#include <QWidget>

namespace quorvel {

class ThumbnailLoader;

// The rich part of a new-items notice: a row per item (at most three) with
// its thumbnail, title and price. The thumbnail is loaded in the background
// at the size shown, a placeholder standing in meanwhile and on failure; the
// title is plain text, shortened to fit. A click on a row asks for the item's
// page.
class NoticeItemRows : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 3;
    static constexpr int kThumbnailSide = 36;

    NoticeItemRows(const QList<FoundItem>& items, ThumbnailLoader* loader, QWidget* parent = nullptr);

signals:
    void itemClicked(const QString& itemId);

private:
    QWidget* makeRow(const FoundItem& item, ThumbnailLoader* loader);
};

// The grey picture that stands for a thumbnail not (yet) there.
QPixmap ThumbnailPlaceholder(int side);

} // namespace quorvel
