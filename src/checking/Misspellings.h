#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The letter beside c on its keyboard row, to the left (side 'l') or to the
// right (side 'r'); empty when there is none or c is no letter "a" to "z".
QString neighbourKey(QChar c, QChar side);

// The words of a keyword text: runs of blanks and control characters part
// them; a word opened by a double quote runs to the next one and may hold
// blanks ("" inside stands for one quote).
QStringList keywordWords(const QString& text);

// The spelling variants of one word (already lower case), the five kinds of
// typing error in order: 6n - 3 of them for n characters.
QStringList wordVariants(const QString& word);

// The marketplace's group of alternatives for every typing error of every
// word of the text (words opened by a minus sign are left out), for example
// "(at,ct,ca,...)" for "cat"; "()" when no word is left.
QString misspellingQuery(const QString& text);

} // namespace quorvel
