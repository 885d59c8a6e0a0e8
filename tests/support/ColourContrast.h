#pragma once

#include <QColor>
#include <QtMath>

namespace quorvel::test {

// Relative luminance of a colour, as the WCAG 2 defines it.
inline double luminance(const QColor& colour)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// The contrast ratio of two colours, from 1 (none) to 21 (black on white).
// Text needs 4.5, large text and the parts of a control 3.
inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace quorvel::test
