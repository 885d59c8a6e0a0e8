/*
 * Builds the item rows under a notice and fills in their pictures late. The constructor makes up
 * to kMaxRows rows, each with a placeholder, while makeRow() queues the picture addresses in
 * m_pending. The first showEvent() with a loader takes that queue and starts the loads; without a
 * loader the placeholders stay. Clicks leave as signals with the item or its id, and the receiver
 * decides what they lead to.
 */
#include "notices/NoticeItemRows.h"

#include "notices/NoticeTexts.h"
#include "notices/ThumbnailLoader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace quorvel {

namespace {

constexpr int kTextPixels = 11;
constexpr int kRowSpacing = 4;

// A row that reports a click anywhere on it.
class ClickableRow : public QWidget
{
public:
    ClickableRow(std::function<void()> clicked, QWidget* parent) : QWidget(parent), m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The button must be let go inside the row, so a press can be dragged off to cancel it.
        // The labels let mouse events through to the row, while an enabled "Watch" button keeps
        // its own and so does not open the page.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

QPixmap thumbnailPlaceholder(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(0xE4, 0xE4, 0xE4));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    // The outline reaches one pixel past the width given, so side - 1 (35 for a side of 36) keeps
    // the right and bottom edges inside the picture.
    painter.drawRect(0, 0, side - 1, side - 1);
    // A small landscape: a sun and a hill.
    painter.setBrush(QColor(0xC4, 0xC4, 0xC4));
    painter.setPen(Qt::NoPen);
    // The shapes are shares of side and scale with it: at 36 the sun's centre is near (25, 12) and
    // its radius is 3.6.
    painter.drawEllipse(QPointF(side * 0.7, side * 0.32), side * 0.1, side * 0.1);
    painter.drawPolygon(QPolygonF({{side * 0.12, side * 0.8}, {side * 0.42, side * 0.42}, {side * 0.88, side * 0.8}}));
    return pixmap;
}

NoticeItemRows::NoticeItemRows(const QList<FoundItem>& items, ThumbnailLoader* loader, QWidget* parent)
    : QWidget(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("noticeItems"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 4);
    layout->setSpacing(kRowSpacing);
    for (qsizetype i = 0; i < items.size() && i < kMaxRows; ++i)
        layout->addWidget(makeRow(items.at(i)));
}

void NoticeItemRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loader)
        return;
    // Taking the queue empties it, so showing the rows again does not start the same loads twice.
    const QList<PendingPicture> pending = std::exchange(m_pending, {});
    for (const PendingPicture& picture : pending) {
        QLabel* label = picture.label;
        m_loader->load(picture.address, label->size(), label, [label](const QImage& image) {
            if (!image.isNull())
                label->setPixmap(QPixmap::fromImage(image));
        });
    }
}

QWidget* NoticeItemRows::makeRow(const FoundItem& item)
{
    // The click handlers keep copies, since item is a reference into the caller's list and a click
    // comes long after this method returns.
    const QString itemId = item.itemId;
    auto* row = new ClickableRow([this, itemId] { emit itemClicked(itemId); }, this);
    row->setObjectName(QStringLiteral("noticeItem"));
    // The paragraph tag makes the tool tip rich text, which Qt wraps when it is long. Escaping
    // makes any markup in the title show as plain characters.
    row->setToolTip(QStringLiteral("<p>%1</p>").arg(item.title.toHtmlEscaped()));

    auto* picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("noticeItemPicture"));
    picture->setFixedSize(kThumbnailSide, kThumbnailSide);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(thumbnailPlaceholder(kThumbnailSide));
    if (!item.pictureAddress().isEmpty())
        m_pending.append(PendingPicture{item.pictureAddress(), picture});

    QFont font = this->font();
    font.setPixelSize(kTextPixels);
    auto* title = new QLabel(row);
    title->setObjectName(QStringLiteral("noticeItemTitle"));
    title->setTextFormat(Qt::PlainText); // a title from outside is never markup
    title->setFont(font);
    // A bid and a Buy It Now price take a line each.
    auto* price = new QLabel(itemPriceText(item, QStringLiteral("\n")), row);
    price->setObjectName(QStringLiteral("noticeItemPrice"));
    price->setTextFormat(Qt::PlainText);
    QFont bold = font;
    bold.setBold(true);
    price->setFont(bold);

    QToolButton* watch = nullptr;
    if (item.watchable()) {
        watch = new QToolButton(row);
        watch->setObjectName(QStringLiteral("noticeItemWatch"));
        watch->setText(QStringLiteral("Watch"));
        watch->setToolTip(QStringLiteral("Remind me before this auction ends"));
        watch->setFont(font);
        watch->setAutoRaise(true);
        connect(watch, &QToolButton::clicked, this, [this, item, watch] {
            // Disabled from the first click on, so a row asks for its reminder only once.
            watch->setText(QStringLiteral("Watched"));
            watch->setEnabled(false);
            emit watchRequested(item);
        });
    }

    // The text column's width is what the notice leaves beside the picture
    // (and the button).
    const int textWidth = 200 - 2 * 6 - kThumbnailSide - 6 - 2 - (watch ? watch->sizeHint().width() + 6 : 0);
    // simplified() turns line breaks into spaces, which keeps the title on one line. Without a
    // button textWidth is 200 - 12 - 36 - 6 - 2 = 144; a button 40 wide takes 46 more and leaves
    // 98. The sixes repeat the margins and spacing set in the layouts, so they must change
    // together.
    title->setText(QFontMetrics(font).elidedText(item.title.simplified(), Qt::ElideRight, textWidth));
    // A Hebrew or Arabic title starts at the right, as its readers read it.
    if (item.title.isRightToLeft())
        title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    text->addWidget(title);
    text->addWidget(price);
    text->addStretch(1);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(picture);
    // The stretch of 1 gives the text the spare width, which keeps the picture at one edge and the
    // button at the other.
    layout->addLayout(text, 1);
    if (watch)
        layout->addWidget(watch, 0, Qt::AlignVCenter);
    return row;
}

} // namespace quorvel
