#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvel::service {

// The marketplace's keyword syntax:
//   ipod nano          every word must appear (a comma between words, outside
//   ipod,nano          parentheses, also means "and")
//   (ipod,nano)        any of the words may appear
//   "ipod nano"        the words in exactly this order
//   -shuffle           the word must not appear
//   -(cover,case)      none of the words may appear
//   ipod*              a word starting with ipod
// Words are compared without regard to case; signs inside a word split it,
// so "t-shirt" finds "T Shirt" and "t-shirt" alike.
class KeywordQuery
{
public:
    // A sequence of words that must stand next to each other; the last may be
    // a prefix.
    struct Phrase
    {
        QByteArray needle; // " w1 w2 ... wn" plus a closing space unless prefix
    };
    struct Term
    {
        QList<Phrase> alternatives;
        bool excluded = false;
    };

    static KeywordQuery parse(const QString& text);

    // True when the words (normalizedWords texts) satisfy the query. The
    // second text, when not empty, is searched as well (descriptions).
    bool matches(const QByteArray& titleWords, const QByteArray& moreWords = {}) const;

    const QList<Term>& terms() const { return m_terms; }
    // The same query less its wanted terms: what still rules a listing out
    // when its wanted words may stand where they cannot be seen.
    KeywordQuery exclusionsOnly() const;

private:
    QList<Term> m_terms;
};

} // namespace quorvel::service
