#pragma once

#include <QString>
#include <string>

namespace quorvel {

// The order of the grid's number columns, whose cells may carry a currency
// sign before and a currency code after the amount ("$12.50 USD"):
// - cells are ordered by the first number in them, read with "." as the
//   decimal point and "," as a thousands separator ignored, "-" directly
//   before the digits making it negative; sign and code do not change the
//   amount;
// - a cell without a number (an empty Buy Now cell) comes before every cell
//   with one;
// - equal amounts are ordered by the whole text, so "$5 AUD" < "$5 USD".
// Descending order is the exact reverse.
bool numericCellLess(const QString& left, const QString& right);

// A cell's sort key, read once when the row is made so that sorting
// thousands of rows compares keys instead of reading texts again. Number
// keys order as numericCellLess orders their texts; text keys without
// regard to letter case (Unicode simple case folding, code point by code
// point, as QString's case-insensitive compare), then by the exact text.
class CellSortKey
{
public:
    CellSortKey() = default;
    static CellSortKey numeric(const QString& text);
    static CellSortKey text(const QString& text);

    friend bool operator<(const CellSortKey& left, const CellSortKey& right);

private:
    bool m_hasNumber = false;
    double m_amount = 0;
    std::u32string m_folded;
    QString m_text;
};

} // namespace quorvel
