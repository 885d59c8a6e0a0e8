#pragma once

#include <QLabel>

namespace quorvel::test {

// Whether a shown label has room for all of its text in the font in use: a
// line at its full width, a wrapped text with all its lines.
inline bool showsItsWholeText(const QLabel* label)
{
    if (!label || !label->isVisible() || label->text().isEmpty())
        return label != nullptr;
    if (label->wordWrap())
        return label->minimumSizeHint().width() <= label->width()
               && label->heightForWidth(label->width()) <= label->height();
    return label->sizeHint().width() <= label->width() && label->sizeHint().height() <= label->height();
}

} // namespace quorvel::test
