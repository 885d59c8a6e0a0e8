#include "alerts/AlertRules.h"

#include "alerts/AlertRecord.h"

namespace quorvel {

namespace {

constexpr QChar kQuote = QLatin1Char('"');

bool isSeparator(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Index just past the quoted word that starts at `start` (on its quote).
qsizetype endOfQuotedWord(const QString& text, qsizetype start)
{
    qsizetype i = start + 1;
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

int characterCount(const QString& text)
{
    return static_cast<int>(text.toUcs4().size());
}

NewAlertNameIssue checkNewAlertName(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return NewAlertNameIssue::Blank;
    if (typed.contains(QStringLiteral("wholesale")))
        return NewAlertNameIssue::Wholesale;
    if (typed.contains(QStringLiteral("-list")))
        return NewAlertNameIssue::ListTerm;
    if (characterCount(trimmed) > kMaxNameLength)
        return NewAlertNameIssue::TooLong;
    return NewAlertNameIssue::None;
}

QString saveRefusal(const AlertRecord& alert)
{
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
