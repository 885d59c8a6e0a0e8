#pragma once

#include <QString>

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
bool NumericCellLess(const QString& left, const QString& right);

} // namespace quorvel
