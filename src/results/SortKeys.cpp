/*
 * Orders cell texts by the first number in them, so that "9" comes before "10".
 */
#include "results/SortKeys.h"

#include <optional>

namespace quorvel {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<double> firstNumber(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && !isAsciiDigit(text.at(start)))
        ++start;
    if (start == text.size())
        return std::nullopt;

    // The minus counts only directly before the first digit: "-5" is negative, "- 5" is not.
    const bool negative = start > 0 && text.at(start - 1) == QLatin1Char('-');
    QString digits;
    bool seenPoint = false;
    // Commas are skipped and a second point ends the number: "$1,532.50 USD" gives 1532.5.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c)) {
            digits += c;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            digits += c;
        } else if (c != QLatin1Char(',')) {
            break;
        }
    }
    const double amount = digits.toDouble();
    return negative ? -amount : amount;
}

} // namespace

bool NumericCellLess(const QString& left, const QString& right)
{
    const std::optional<double> a = firstNumber(left);
    const std::optional<double> b = firstNumber(right);
    // Texts without a number sort before those with one.
    if (a.has_value() != b.has_value())
        return !a.has_value();
    if (a && *a != *b)
        return *a < *b;
    // Equal numbers, or none on either side, fall back to the text; identical texts give false, as
    // a strict ordering requires.
    return left < right;
}

} // namespace quorvel
