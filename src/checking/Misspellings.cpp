#include "checking/Misspellings.h"

#include "checking/Blanks.h"

namespace quorvel {

namespace {

// Left and right neighbour of each letter "a" to "z" on its keyboard row;
// a blank stands for no letter on that side.
constexpr const char* kNeighbours[26] = {" s", "vn", "xv", "sf", "wr", "dg", "fh", "gj", "uo", "hk", "jl", "k ", "n ",
                                         "bm", "ip", "o ", " w", "et", "ad", "ry", "yi", "cb", "qe", "zc", "tu", " x"};

bool isTableLetter(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString lowerAsciiLetters(QString word)
{
    for (QChar& c : word) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return word;
}

// A quoted word starting after the opening quote at `from`. Moves `from` past
// the closing quote. Without a closing quote the word runs to the end of the
// text less its last character.
QString readQuotedWord(const QString& text, qsizetype& from)
{
    QString word;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('"')) {
            word += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            word += QLatin1Char('"');
            ++i;
            continue;
        }
        from = i + 1;
        return word;
    }
    word = text.mid(from, text.size() - 1 - from);
    word.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    from = text.size();
    return word;
}

} // namespace

QString neighbourKey(QChar c, QChar side)
{
    if (!isTableLetter(c))
        return {};
    const char* pair = kNeighbours[c.unicode() - 'a'];
    const char letter = side == QLatin1Char('l') ? pair[0] : side == QLatin1Char('r') ? pair[1] : ' ';
    return letter == ' ' ? QString() : QString(QLatin1Char(letter));
}

QStringList keywordWords(const QString& text)
{
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isBlank(text.at(i))) {
            ++i;
            continue;
        }
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            words << readQuotedWord(text, i);
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && !isBlank(text.at(i)))
            ++i;
        words << text.mid(start, i - start);
    }
    return words;
}

QStringList wordVariants(const QString& word)
{
    const qsizetype n = word.size();
    QStringList variants;
    for (qsizetype k = 0; k < n; ++k) // a letter left out
        variants << QString(word).remove(k, 1);
    for (qsizetype k = 0; k + 1 < n; ++k) { // neighbours swapped
        QString v = word;
        std::swap(v[k], v[k + 1]);
        variants << v;
    }
    for (qsizetype k = 0; k < n; ++k) { // a letter typed twice
        variants << (word.at(k) == QLatin1Char(' ') ? word : QString(word).insert(k, word.at(k)));
    }
    for (qsizetype k = 0; k < n; ++k) { // a letter typed in place of the next
        QString v = word;
        if (k + 1 < n)
            v[k + 1] = word.at(k);
        variants << v;
    }
    for (qsizetype k = 1; k < n; ++k) { // the key beside it
        for (const QChar side : {QLatin1Char('l'), QLatin1Char('r')}) {
            const QChar c = word.at(k);
            // Blanks, digits and signs have no keyboard neighbour in the
            // table: their variant keeps the character.
            if (!isTableLetter(c))
                variants << word;
            else
                variants << QString(word).replace(k, 1, neighbourKey(c, side));
        }
    }
    return variants;
}

QString misspellingQuery(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    plain.remove(QLatin1Char('.'));
    QStringList variants;
    for (const QString& raw : keywordWords(plain)) {
        if (raw.isEmpty() || raw.startsWith(QLatin1Char('-')))
            continue;
        variants << wordVariants(trimmedBlanks(lowerAsciiLetters(raw)));
    }
    return QLatin1Char('(') + variants.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace quorvel
