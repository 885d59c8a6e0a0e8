#include "ui/BaseLook.h"

#include <QPalette>
#include <QWidget>

namespace quorvel {

void applyBaseLook(QWidget* window)
{
    if (!window)
        return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kBaseWindowColour);
    palette.setColor(QPalette::Button, kBaseButtonColour);
    palette.setColor(QPalette::Base, Qt::white);
    // The backgrounds are fixed light colours, so the text on them is fixed
    // too: a dark desktop palette would otherwise write light on light.
    for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, text, Qt::black);
        palette.setColor(QPalette::Inactive, text, Qt::black);
        palette.setColor(QPalette::Disabled, text, Qt::darkGray);
    }
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace quorvel
