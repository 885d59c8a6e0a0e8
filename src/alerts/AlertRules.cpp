/*
 * Decides which texts an alert may hold, how they are measured and when two names count as one.
 * The functions keep no state between calls: they take texts or a record and return a count, a
 * key, an issue or a message, where an empty message means acceptance. The check of a new name and
 * the check before a save share the length limit, the character count and the scan for stray
 * characters, so both draw the line at the same place.
 */
#include "alerts/AlertRules.h"

#include "alerts/AlertRecord.h"

namespace quorvel {

namespace {

constexpr QChar kQuote = QLatin1Char('"');

// Characters above 32 belong to the word, even a no-break space (U+00A0).
bool isSeparator(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Index just past the quoted word that starts at `start` (on its quote).
qsizetype endOfQuotedWord(const QString& text, qsizetype start)
{
    qsizetype i = start + 1;
    // In "a""b" c the scan starts at 1, skips the pair at 2 and 3, and meets the lone quote at 5,
    // so it returns 6.
    while (i < text.size()) {
        if (text[i] != kQuote) {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == kQuote) {
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;
}

} // namespace

// Without a NUL indexOf gives -1, and left(-1) keeps the whole text.
int keywordCount(const QString& keywords)
{
    // A NUL ends the text, as it always has for this count.
    const QString text = keywords.left(keywords.indexOf(QChar(0)));
    int count = 0;
    qsizetype i = 0;
    const auto skipSeparators = [&] {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
    };
    skipSeparators();
    while (i < text.size()) {
        // A quote counts as an opening one just at the start of a word: ab"c d" is two words.
        // After a closing quote a new word may follow without a separator, so "ab"cd is two as
        // well.
        if (text[i] == kQuote) {
            i = endOfQuotedWord(text, i);
        } else {
            while (i < text.size() && !isSeparator(text[i]))
                ++i;
        }
        ++count;
        skipSeparators();
    }
    return count;
}

namespace {

// The marks of Unicode's bidirectional algorithm that reorder the text
// around them; the ones a name needs (none) are no loss.
bool isDirectionMark(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isBlankInKeywords(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// What is wrong with the character at `i` (an empty text when nothing);
// *length: how many UTF-16 units it takes.
QString strayAt(const QString& text, qsizetype i, AlertText where, qsizetype* length)
{
    const QChar unit = text.at(i);
    *length = 1;
    // A whole surrogate pair passes unexamined; length 2 makes the callers' loops step over its
    // low half, which would otherwise be reported as half a character.
    if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return {};
    }
    const auto code = [&](char32_t c) {
        // Code 7 becomes U+0007: at least four hex digits, padded with zeros, in upper case.
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    };
    const char32_t c = unit.unicode();
    if (unit.isSurrogate())
        return QStringLiteral("half of a character (%1)").arg(code(c));
    if (unit.category() == QChar::Other_Control && !(where == AlertText::Keywords && isBlankInKeywords(c)))
        return QStringLiteral("the control character %1").arg(code(c));
    if (isDirectionMark(c))
        return QStringLiteral("the direction mark %1").arg(code(c));
    return {};
}

} // namespace

QString strayCharacter(const QString& text, AlertText where)
{
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        const QString stray = strayAt(text, i, where, &length);
        if (!stray.isEmpty())
            return stray;
    }
    return {};
}

QString quotableText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype length = 1;
    for (qsizetype i = 0; i < text.size(); i += length) {
        // Name is the stricter of the two places, so tabs and line breaks are replaced too, even
        // in a keywords text.
        if (strayAt(text, i, AlertText::Name, &length).isEmpty())
            shown += QStringView(text).mid(i, length);
        else
            shown += QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

int characterCount(const QString& text)
{
    // A character outside the basic plane takes two UTF-16 units but counts once here.
    return static_cast<int>(text.toUcs4().size());
}

NewAlertNameIssue checkNewAlertName(const QString& typed)
{
    // Length and stray characters are judged on the trimmed text, which is what addNewAlert
    // stores: 100 characters with a blank behind them still pass.
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return NewAlertNameIssue::Blank;
    if (typed.contains(QStringLiteral("wholesale")))
        return NewAlertNameIssue::Wholesale;
    if (typed.contains(QStringLiteral("-list")))
        return NewAlertNameIssue::ListTerm;
    if (characterCount(trimmed) > kMaxNameLength)
        return NewAlertNameIssue::TooLong;
    if (!strayCharacter(trimmed, AlertText::Name).isEmpty())
        return NewAlertNameIssue::StrayCharacter;
    return NewAlertNameIssue::None;
}

QString saveRefusal(const AlertRecord& alert)
{
    // The first failing rule gives the message. Empty keywords count 0 words, so they pass this
    // rule and are refused by the next.
    if (alert.includeMisspellings && keywordCount(alert.keywords) > 1)
        return QStringLiteral("You can only have one keyword using the mispelling option");
    if (alert.keywords.trimmed().isEmpty())
        return QStringLiteral("You must enter keyword(s) to search for");
    if (alert.name.isEmpty())
        return QStringLiteral("You must enter a name for the alert");
    if (characterCount(alert.name) > kMaxNameLength)
        return QStringLiteral("The alert name can be at most %1 characters long").arg(kMaxNameLength);
    if (characterCount(alert.keywords) > kMaxKeywordsLength)
        return QStringLiteral("The keywords can be at most %1 characters long").arg(kMaxKeywordsLength);
    if (characterCount(alert.minPrice) > kMaxPriceLength || characterCount(alert.maxPrice) > kMaxPriceLength)
        return QStringLiteral("A price can be at most %1 characters long").arg(kMaxPriceLength);
    if (const QString stray = strayCharacter(alert.name, AlertText::Name); !stray.isEmpty())
        return QStringLiteral("The alert name holds %1\nPlease remove it and try again").arg(stray);
    if (const QString stray = strayCharacter(alert.keywords, AlertText::Keywords); !stray.isEmpty())
        return QStringLiteral("The keywords hold %1\nPlease remove it and try again").arg(stray);
    return {};
}

bool sameAlertName(const QString& a, const QString& b)
{
    return alertNameKey(a) == alertNameKey(b);
}

QString alertNameKey(const QString& name)
{
    // Unicode's case folding, where the database's own comparison folds
    // only A to Z.
    return name.toCaseFolded();
}

} // namespace quorvel
