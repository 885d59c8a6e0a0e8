#pragma once

#include <QString>

namespace quorvel {

struct AlertRecord;

// Number of words in a keywords text. Words are separated by runs of
// characters with codes 1 to 32; a word that starts with a double quote runs
// to the next lone double quote ("" inside it is a quote, not the end) or to
// the end of the text, so a quoted phrase is one word.
int keywordCount(const QString& keywords);

// Length as the database counts it: characters, not UTF-16 units.
int characterCount(const QString& text);

// Why a name typed for a new alert is not taken.
enum class NewAlertNameIssue {
    None,
    Blank, // nothing but blanks (or the dialog was cancelled)
    Wholesale, // every search adds wholesale lots itself
    ListTerm, // every search excludes "list" itself
    TooLong, // more than the 100 characters a name may have
    StrayCharacter // a control character or a direction mark (strayCharacter)
};
NewAlertNameIssue checkNewAlertName(const QString& typed);

// Whether two alert names are the same name: letter case does not count, over
// all of Unicode ("Éa" and "éa" are one name), not only for A to Z.
bool sameAlertName(const QString& a, const QString& b);
// What sameAlertName compares: names with equal keys are the same name.
QString alertNameKey(const QString& name);

// Where a text of an alert stands.
enum class AlertText {
    Name, // a line of the alert list: no control character at all
    Keywords, // words for the search: a tab or line break there is a blank
};

// The first character the text may not hold, named for a message ("the
// control character U+0007"); empty when there is none. Refused are control
// characters (NUL, BEL, escapes), the marks that turn the direction of the
// text around them (U+202E shows "gpj.exe" as "exe.jpg") and halves of
// characters.
QString strayCharacter(const QString& text, AlertText where);

// The text as a message may quote it: every character strayCharacter
// refuses is shown as U+FFFD.
QString quotableText(const QString& text);

inline constexpr int kMaxNameLength = 100;
inline constexpr int kMaxKeywordsLength = 255;
inline constexpr int kMaxPriceLength = 10;

// The message that refuses saving this alert, or an empty text when it can
// be saved. Values the database would refuse are caught here, so a refused
// save never looks like a saved one.
QString saveRefusal(const AlertRecord& alert);

} // namespace quorvel
