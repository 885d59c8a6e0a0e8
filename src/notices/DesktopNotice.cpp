/*
 * Turns notice markup into plain text by ordered replacements: line breaks first, since the tag
 * pattern would also match them, then tags, then entities.
 */
#include "notices/DesktopNotice.h"

#include <QRegularExpression>

namespace quorvel {

QString noticePlainText(const QString& markup)
{
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = markup;
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // Last, so that nothing is decoded twice: "&amp;lt;" ends as the text "&lt;", not as "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.trimmed();
}

} // namespace quorvel
