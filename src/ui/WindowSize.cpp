#include "ui/WindowSize.h"

#include <QLayout>
#include <QWidget>

namespace quorvel {

void fixSizeAtLeast(QWidget* window, QSize designSize)
{
    QLayout* layout = window->layout();
    if (!layout) {
        window->setFixedSize(designSize.expandedTo(window->minimumSizeHint()));
        return;
    }
    layout->activate();
    QSize size = designSize.expandedTo(layout->totalMinimumSize());
    if (layout->hasHeightForWidth())
        size.setHeight(qMax(size.height(), layout->totalHeightForWidth(size.width())));
    window->setFixedSize(size);
}

} // namespace quorvel
