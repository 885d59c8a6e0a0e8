#include "KeywordQuery.h"

#include "Listing.h"

namespace quorvel::service {

namespace {

bool isBlank(QChar c)
{
    return c.isSpace() || c.unicode() < 32;
}

// The phrase a piece of keyword text stands for; empty when it holds no
// letters or digits (a lone "*" or "-").
std::optional<KeywordQuery::Phrase> makePhrase(QString piece)
{
    piece = piece.trimmed();
    const bool prefix = piece.endsWith(QLatin1Char('*'));
    while (piece.endsWith(QLatin1Char('*')))
        piece.chop(1);
    QByteArray words = normalizedWords(piece);
    if (words.trimmed().isEmpty())
        return std::nullopt;
    if (prefix)
        words.chop(1); // drop the closing space: the last word may go on
    return KeywordQuery::Phrase{words};
}

class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) { }

    QList<KeywordQuery::Term> run()
    {
        QList<KeywordQuery::Term> terms;
        while (skipSeparators()) {
            KeywordQuery::Term term;
            if (peek() == QLatin1Char('-')) {
                term.excluded = true;
                ++m_pos;
            }
            if (atEnd() || isBlank(peek()) || peek() == QLatin1Char(','))
                continue; // a minus sign standing alone
            if (peek() == QLatin1Char('('))
                term.alternatives = group();
            else if (peek() == QLatin1Char('"'))
                addPhrase(term.alternatives, quoted());
            else
                addPhrase(term.alternatives, word());
            if (!term.alternatives.isEmpty())
                terms.append(term);
        }
        return terms;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return m_text.at(m_pos); }

    // Skips blanks, commas and stray closing parentheses; false at the end.
    bool skipSeparators()
    {
        while (!atEnd() && (isBlank(peek()) || peek() == QLatin1Char(',') || peek() == QLatin1Char(')')))
            ++m_pos;
        return !atEnd();
    }

    static void addPhrase(QList<KeywordQuery::Phrase>& list, const QString& piece)
    {
        if (const auto phrase = makePhrase(piece))
            list.append(*phrase);
    }

    // Text up to the next closing quote (or the end); the quotes are dropped.
    QString quoted()
    {
        ++m_pos;
        const qsizetype close = m_text.indexOf(QLatin1Char('"'), m_pos);
        const qsizetype end = close < 0 ? m_text.size() : close;
        const QString piece = m_text.mid(m_pos, end - m_pos);
        m_pos = close < 0 ? end : end + 1;
        return piece;
    }

    QString word()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && !isBlank(peek()) && peek() != QLatin1Char(',') && peek() != QLatin1Char('(')
               && peek() != QLatin1Char(')') && peek() != QLatin1Char('"'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // "(a, b c, \"d e\")": alternatives split at commas, up to the closing
    // parenthesis or the end of the text.
    QList<KeywordQuery::Phrase> group()
    {
        ++m_pos;
        QList<KeywordQuery::Phrase> alternatives;
        QString piece;
        while (!atEnd() && peek() != QLatin1Char(')')) {
            if (peek() == QLatin1Char(',')) {
                addPhrase(alternatives, piece);
                piece.clear();
                ++m_pos;
            } else if (peek() == QLatin1Char('"')) {
                piece += quoted();
            } else {
                piece += peek();
                ++m_pos;
            }
        }
        addPhrase(alternatives, piece);
        if (!atEnd())
            ++m_pos;
        return alternatives;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

bool anyFound(const KeywordQuery::Term& term, const QByteArray& a, const QByteArray& b)
{
    for (const KeywordQuery::Phrase& p : term.alternatives) {
        if (a.contains(p.needle) || (!b.isEmpty() && b.contains(p.needle)))
            return true;
    }
    return false;
}

} // namespace

KeywordQuery KeywordQuery::parse(const QString& text)
{
    KeywordQuery query;
    query.m_terms = Parser(text).run();
    return query;
}

bool KeywordQuery::matches(const QByteArray& titleWords, const QByteArray& moreWords) const
{
    for (const Term& term : m_terms) {
        if (anyFound(term, titleWords, moreWords) == term.excluded)
            return false;
    }
    return true;
}

} // namespace quorvel::service

namespace quorvel::service {

KeywordQuery KeywordQuery::exclusionsOnly() const
{
    KeywordQuery query;
    for (const Term& term : m_terms) {
        if (term.excluded)
            query.m_terms.append(term);
    }
    return query;
}

} // namespace quorvel::service
