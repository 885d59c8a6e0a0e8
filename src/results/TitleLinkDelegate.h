#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// Draws the title column: the title as a link when its cell carries a web
// address (kLinkRole), else as plain text, elided to the cell. Reports a
// click on the drawn title; a double click counts as one click.
class TitleLinkDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kLinkRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The area of the drawn link inside the cell; empty when the cell has none.
    QRect linkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void linkClicked(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QRect textArea(const QStyleOptionViewItem& option) const;
    QString elidedTitle(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace quorvel
