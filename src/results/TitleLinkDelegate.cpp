/*
 * Paints a title cell in two layers, the style's own item without text first and the title on top,
 * and turns a left click on a linked title into linkClicked. Painting and hit testing both take
 * the text from elidedTitle and its place from textArea, so the clickable area follows what is
 * drawn. A change of font or margin must therefore reach both.
 */
#include "results/TitleLinkDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace quorvel {

namespace {
constexpr int kTextMargin = 5;

QFont linkFont(QFont font)
{
    font.setUnderline(true);
    return font;
}

bool hasLink(const QModelIndex& index)
{
    return !index.data(TitleLinkDelegate::kLinkRole).toString().isEmpty();
}
} // namespace

QRect TitleLinkDelegate::textArea(const QStyleOptionViewItem& option) const
{
    return option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString TitleLinkDelegate::elidedTitle(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(hasLink(index) ? linkFont(option.font) : option.font);
    return metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textArea(option).width());
}

QRect TitleLinkDelegate::linkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!hasLink(index))
        return {};
    const QFontMetrics metrics(linkFont(option.font));
    const QRect area = textArea(option);
    const int width = metrics.horizontalAdvance(elidedTitle(option, index));
    // The height is the whole cell's, the width only the drawn text's: in a cell 200 px wide the
    // text area has 190, and a title of 80 px answers clicks in those 80 alone.
    return QRect(area.left(), area.top(), qMin(width, area.width()), area.height());
}

void TitleLinkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without this the style would draw the title too, and the link text would lie on top of it.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool link = hasLink(index);
    painter->save();
    painter->setFont(link ? linkFont(option.font) : option.font);
    painter->setPen(link ? option.palette.color(QPalette::Link) : option.palette.color(QPalette::Text));
    painter->drawText(textArea(option), Qt::AlignLeft | Qt::AlignVCenter, elidedTitle(option, index));
    painter->restore();
}

bool TitleLinkDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // The view passes only the release that completes a click: the release
    // of a double click's second press never arrives, so a double click
    // opens the link once.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons and clicks beside the text go on to the base class.
        if (mouse->button() == Qt::LeftButton && linkRect(option, index).contains(mouse->position().toPoint())) {
            emit linkClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace quorvel
