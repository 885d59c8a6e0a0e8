/*
 * Builds a separator and a Close button for a window and hands them back in a layout.
 */
#include "ui/ClosingFoot.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

ClosingFoot makeClosingFoot(QWidget* window)
{
    auto* separator = new QFrame(window);
    separator->setObjectName(QStringLiteral("Bevel1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* close = new QPushButton(QStringLiteral("Close"), window);
    close->setObjectName(QStringLiteral("agbClose"));
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::hide);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    // The layout has no parent until the caller places it in its own, whereas the separator and
    // the button already belong to the window.
    auto* foot = new QVBoxLayout;
    foot->addWidget(separator);
    foot->addLayout(row);
    return {foot, close};
}

} // namespace quorvel
