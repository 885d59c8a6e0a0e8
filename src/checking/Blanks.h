#pragma once

#include <QString>

namespace quorvel {

// The text without the blanks and control characters (codes up to 32) at
// its start and end.
inline QString trimmedBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

} // namespace quorvel
