#pragma once

#include <QColor>

class QWidget;

namespace quorvel {

// The program's base look: light blue windows with white buttons. The
// edition skin gives its windows the edition look instead; the category
// download dialog and the category picker keep this one in every build.
inline const QColor kBaseWindowColour = QColor(0xB8, 0xD8, 0xEF);
inline const QColor kBaseButtonColour = QColor(Qt::white);

// Gives the window and its controls the base look: its colours, with dark
// text on them whatever the desktop's palette.
void applyBaseLook(QWidget* window);

} // namespace quorvel
