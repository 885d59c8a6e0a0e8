/*
 * Orders grid cells by number or by case-folded text. firstNumber and folded do the reading;
 * numericCellLess calls firstNumber at every comparison, while CellSortKey stores the results once
 * and its operator< compares only those.
 */
#include "results/CellSortKey.h"

#include <QByteArray>
#include <QVarLengthArray>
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

    // Only a "-" touching the first digit counts: "$-5" is -5, but "-$5" is 5.
    const bool negative = start > 0 && text.at(start - 1) == QLatin1Char('-');
    // The digits and the point gathered as Latin-1, read without regard to
    // the locale.
    QVarLengthArray<char, 64> digits;
    bool seenPoint = false;
    // Commas are skipped, and a second point or any other character ends the number: "$1,234.50
    // USD" gathers "1234.50", and "1.2.3" gives 1.2.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c)) {
            digits.append(char(c.unicode()));
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            digits.append('.');
        } else if (c != QLatin1Char(',')) {
            break;
        }
    }
    const double amount = QByteArray::fromRawData(digits.data(), digits.size()).toDouble();
    return negative ? -amount : amount;
}

std::u32string folded(const QString& text)
{
    std::u32string codePoints;
    codePoints.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text.at(i).unicode();
        // A surrogate pair is joined into one code point before folding; a lone surrogate is kept
        // as it is.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        codePoints.push_back(QChar::toCaseFolded(codePoint));
    }
    return codePoints;
}

} // namespace

bool numericCellLess(const QString& left, const QString& right)
{
    const std::optional<double> a = firstNumber(left);
    const std::optional<double> b = firstNumber(right);
    // Exactly one side has a number here, so left is less when it is the one without.
    if (a.has_value() != b.has_value())
        return !a.has_value();
    if (a && *a != *b)
        return *a < *b;
    return left < right;
}

CellSortKey CellSortKey::numeric(const QString& text)
{
    CellSortKey key;
    const std::optional<double> amount = firstNumber(text);
    key.m_hasNumber = amount.has_value();
    // Keys without a number all get 0, so the amounts tie and their order falls to the text.
    key.m_amount = amount.value_or(0);
    key.m_text = text;
    return key;
}

CellSortKey CellSortKey::text(const QString& text)
{
    CellSortKey key;
    key.m_folded = folded(text);
    key.m_text = text;
    return key;
}

bool operator<(const CellSortKey& left, const CellSortKey& right)
{
    // Number keys carry no folded text and text keys no number, so one
    // comparison serves both kinds.
    if (left.m_hasNumber != right.m_hasNumber)
        return !left.m_hasNumber;
    if (left.m_amount != right.m_amount)
        return left.m_amount < right.m_amount;
    // "apple" and "Apple" fold alike and tie here; the exact text then puts "Apple" first.
    if (left.m_folded != right.m_folded)
        return left.m_folded < right.m_folded;
    return left.m_text < right.m_text;
}

} // namespace quorvel
