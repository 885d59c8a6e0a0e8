/*
 * Turns the outcomes of a check into strings of notice markup, joining fixed fragments with the
 * values passed in; nothing is stored or shown here. The unreadable-answer, no-answer and
 * store-failure texts go through errorNotice, which gives them one layout and one place of
 * escaping, while the others put their markup together themselves. The functions share no state,
 * so the order of calls does not matter.
 */
#include "checking/Notices.h"

namespace quorvel {

namespace {
// Replaces angle brackets, ampersands and double quotes with entities. It must run just once per
// value: a second pass would escape the first one's ampersands, and the entities themselves would
// be shown.
QString escaped(const QString& serviceText)
{
    return serviceText.toHtmlEscaped();
}
} // namespace

// The one notice without a link, hence no alert id among its parameters.
QString refusalNotice(const QString& alertName)
{
    return QStringLiteral("<b><FONT color=\"clred\">Error: ") + alertName
           + QStringLiteral("</font></b><br>You failed to specify keyword(s) or category for this search. "
                            "Edit your alert and try again.");
}

QString newItemsNotice(const QString& alertName, qint32 alertId, int newCount)
{
    return QStringLiteral("<FONT color=\"clRed\" size=\"3\" face=\"Impact\">Quorvel</FONT><B><FONT "
                          "color=\"clRed\" size=\"3\" face=\"ARIAL\"><I>Alert</I></FONT></B><br><b><FONT "
                          "color=\"clBlack\">New Items: ")
           + alertName + QStringLiteral("</font></b><br>") + QString::number(newCount)
           + QStringLiteral(" new auction(s) found.<br><ahref=\"") + QString::number(alertId)
           + QStringLiteral("\">Click here to view the results</a>");
}

// Escapes the code, severity and message itself, so callers, the three wrappers below included,
// must pass them raw.
QString errorNotice(const QString& alertName, qint32 alertId, const QString& errorCode, const QString& severityCode,
                    const QString& longMessage)
{
    return QStringLiteral("<b><FONT color=\"clred\">Error: ") + alertName + QStringLiteral(" (") + escaped(errorCode)
           + QStringLiteral(")</font></b><br>Severity: ") + escaped(severityCode) + QStringLiteral("<br>Details: ")
           + escaped(longMessage) + QStringLiteral("<br>Click <ahref=\"") + QString::number(alertId)
           + QStringLiteral("\">here</a> to change your settings");
}

QString unreadableAnswerNotice(const QString& alertName, qint32 alertId, const QString& cause)
{
    return errorNotice(alertName, alertId, QStringLiteral("unreadable answer"), QStringLiteral("Error"),
                       QStringLiteral("The answer could not be read: ") + cause);
}

QString noAnswerNotice(const QString& alertName, qint32 alertId, const QString& host, const QString& reason)
{
    return errorNotice(alertName, alertId, QStringLiteral("no answer"), QStringLiteral("Error"),
                       QStringLiteral("No usable answer from the search service at ") + host + QStringLiteral(": ")
                           + reason);
}

QString storeFailureNotice(const QString& alertName, qint32 alertId, int unstoredItems, const QString& reason)
{
    // With 3 unstored items the text starts "3 item(s) of this check"; with 0 it speaks of the
    // results as a whole. The count is filled in before reason is appended, so a "%1" inside
    // reason stays untouched.
    const QString what = unstoredItems > 0
                             ? QStringLiteral("%1 item(s) of this check could not be stored: ").arg(unstoredItems)
                             : QStringLiteral("The results of this check could not be stored: ");
    return errorNotice(alertName, alertId, QStringLiteral("not stored"), QStringLiteral("Error"), what + reason);
}

QString priceDropNotice(const PriceDrop& drop)
{
    constexpr int kTitleChars = 60;
    QString title = drop.item.title;
    // A title of 60 stays whole; one of 61 becomes 59 plus the ellipsis, again 60. The cut comes
    // before escaping, which could otherwise leave half an entity at the end.
    if (title.size() > kTitleChars)
        title = title.left(kTitleChars - 1) + QChar(0x2026);
    // The blank belongs to the currency, so a price without one gets no stray space before the
    // comma.
    const QString currency = drop.item.currency.isEmpty() ? QString() : QLatin1Char(' ') + escaped(drop.item.currency);
    return QStringLiteral("<b><FONT color=\"clMaroon\">Price drop: ") + drop.alertName
           + QStringLiteral("</font></b><br>") + escaped(title) + QStringLiteral("<br>Was ") + escaped(drop.oldPrice)
           + currency + QStringLiteral(", now <b>") + escaped(drop.item.countedPrice()) + currency
           + QStringLiteral("</b><br><ahref=\"") + QString::number(drop.alertId)
           + QStringLiteral("\">Click here to view the results</a>");
}

QString totalsWarning(const QString& alertName, qint32 alertId, int pageSize, const QString& totalItems)
{
    return QStringLiteral("<b><FONT color=\"clMaroon\">Warning: ") + alertName
           + QStringLiteral("</font></b><br>Details: This alert contains more then ") + QString::number(pageSize)
           + QStringLiteral(" results (") + escaped(totalItems)
           + QStringLiteral(" found) please refine your search.<br>Click <ahref=\"") + QString::number(alertId)
           + QStringLiteral("\">here</a> to change your settings");
}

} // namespace quorvel
