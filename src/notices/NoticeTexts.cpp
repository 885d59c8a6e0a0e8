/*
 * Words the results of the checks, as markup for the notice window and as plain lines for other
 * uses. A check notice goes through noticeMarkup(), which picks the markupOf() overload for its
 * kind, and several kinds share the layout of errorNotice(). The plain helpers return raw text,
 * and the markup functions escape it at the point where it enters the markup, so each service text
 * is escaped once.
 */
#include "notices/NoticeTexts.h"

namespace quorvel {

namespace {

// Angle brackets, ampersands and double quotes become entities. Apply it once only: a second pass
// would escape the ampersand of each entity, and the user would see the entity's name.
QString escaped(const QString& serviceText)
{
    return serviceText.toHtmlEscaped();
}

// A title cut to what a notice line holds.
QString shortTitle(const QString& title)
{
    // The ellipsis counts as one of the 60: a title of 61 keeps its first 59 characters and gets
    // the ellipsis, while one of exactly 60 stays whole.
    constexpr int kTitleChars = 60;
    return title.size() > kTitleChars ? title.left(kTitleChars - 1) + QChar(0x2026) : title;
}

QString amount(const QString& price, const QString& currency)
{
    return currency.isEmpty() ? price : price + QLatin1Char(' ') + currency;
}

// A kind other than BuyItNow is worded as the plain "Price".
QString priceName(PriceKind kind)
{
    return kind == PriceKind::BuyItNow ? QStringLiteral("Buy It Now") : QStringLiteral("Price");
}

// Escapes the code, the severity and the details itself, so callers must hand them over raw. The
// alert name goes in as it stands.
QString errorNotice(const QString& alertName, qint32 alertId, const QString& errorCode, const QString& severityCode,
                    const QString& longMessage)
{
    return QStringLiteral("<b><FONT color=\"clred\">Error: ") + alertName + QStringLiteral(" (") + escaped(errorCode)
           + QStringLiteral(")</font></b><br>Severity: ") + escaped(severityCode) + QStringLiteral("<br>Details: ")
           + escaped(longMessage) + QStringLiteral("<br>Click <ahref=\"") + QString::number(alertId)
           + QStringLiteral("\">here</a> to change your settings");
}

// One per kind of check notice; a kind without its words does not compile.

QString markupOf(const CheckNotice& notice, const CheckNotice::Refused&)
{
    // This kind carries no link to the alert, unlike the others; its text asks for the edit in
    // words.
    return QStringLiteral("<b><FONT color=\"clred\">Error: ") + notice.alertName
           + QStringLiteral("</font></b><br>You failed to specify keyword(s) or category for this search. "
                            "Edit your alert and try again.");
}

QString markupOf(const CheckNotice& notice, const CheckNotice::NoAnswer& what)
{
    // Host and reason are joined unescaped here because errorNotice() escapes the details as a
    // whole.
    return errorNotice(notice.alertName, notice.alertId, QStringLiteral("no answer"), QStringLiteral("Error"),
                       QStringLiteral("No usable answer from the search service at ") + what.host + QStringLiteral(": ")
                           + what.reason);
}

QString markupOf(const CheckNotice& notice, const CheckNotice::UnreadableAnswer& what)
{
    return errorNotice(notice.alertName, notice.alertId, QStringLiteral("unreadable answer"), QStringLiteral("Error"),
                       QStringLiteral("The answer could not be read: ") + what.cause);
}

QString markupOf(const CheckNotice& notice, const CheckNotice::ServiceError& what)
{
    return errorNotice(notice.alertName, notice.alertId, what.errorCode, what.severityCode, what.longMessage);
}

QString markupOf(const CheckNotice& notice, const CheckNotice::TooManyResults& what)
{
    // The total arrives as text and is escaped; the page size is a number and needs no escaping.
    return QStringLiteral("<b><FONT color=\"clMaroon\">Warning: ") + notice.alertName
           + QStringLiteral("</font></b><br>Details: This alert contains more then ") + QString::number(what.pageSize)
           + QStringLiteral(" results (") + escaped(what.totalItems)
           + QStringLiteral(" found) please refine your search.<br>Click <ahref=\"") + QString::number(notice.alertId)
           + QStringLiteral("\">here</a> to change your settings");
}

QString markupOf(const CheckNotice& notice, const CheckNotice::NotStored& what)
{
    // With a count of 3 the details begin "3 item(s) of this check could not be stored: "; with 0
    // they speak of the results as a whole. The count is filled in before the reason is appended,
    // so a percent sign in the reason is never taken for a placeholder.
    const QString items = what.unstoredItems > 0
                              ? QStringLiteral("%1 item(s) of this check could not be stored: ").arg(what.unstoredItems)
                              : QStringLiteral("The results of this check could not be stored: ");
    return errorNotice(notice.alertName, notice.alertId, QStringLiteral("not stored"), QStringLiteral("Error"),
                       items + what.reason);
}

} // namespace

QString noticeMarkup(const CheckNotice& notice)
{
    // The notice is passed along with its kind because the name and id of the alert are held by
    // the notice, not by the kind.
    return std::visit([&notice](const auto& what) { return markupOf(notice, what); }, notice.what);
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

QString priceDropNotice(const PriceDrop& drop)
{
    // The cut comes before the escaping: cutting escaped text could split an entity, and its
    // longer spelling would use up the 60 characters.
    const QString title = shortTitle(drop.item.title);
    const QString& currency = drop.item.currency;
    return QStringLiteral("<b><FONT color=\"clMaroon\">Price drop: ") + drop.alertName
           + QStringLiteral("</font></b><br>") + escaped(title) + QStringLiteral("<br>") + priceName(drop.kind)
           + QStringLiteral(" was ") + escaped(amount(drop.oldPrice, currency)) + QStringLiteral(", now <b>")
           + escaped(amount(drop.newPrice, currency)) + QStringLiteral("</b><br><ahref=\"")
           + QString::number(drop.alertId) + QStringLiteral("\">Click here to view the results</a>");
}

// The two prices are named only when both are given; a single price stands without a label. The
// result is plain text and must be escaped before it goes into markup.
QString itemPriceText(const FoundItem& item, const QString& between)
{
    if (item.hasBidAndBuyItNow())
        return QStringLiteral("Bid ") + amount(item.price, item.currency) + between + QStringLiteral("Buy It Now ")
               + amount(item.buyItNowPrice, item.currency);
    return amount(item.countedPrice(), item.currency);
}

QString priceDropText(const PriceDrop& drop)
{
    return priceName(drop.kind) + QStringLiteral(" was ") + amount(drop.oldPrice, drop.item.currency)
           + QStringLiteral(", now ") + amount(drop.newPrice, drop.item.currency);
}

// Only 1 takes the singular, so 0 reads "Ends in 0 minutes". The price is left out unless it is
// fresh, so that an old one is not presented as the price now.
QString reminderLine(const WatchReminder& reminder)
{
    const WatchedItem& item = reminder.item;
    QString line = reminder.minutesLeft == 1 ? QStringLiteral("Ends in 1 minute")
                                             : QStringLiteral("Ends in %1 minutes").arg(reminder.minutesLeft);
    line += QStringLiteral(", at ") + item.localEndTime;
    if (reminder.priceFresh)
        line += QStringLiteral(", now ") + amount(item.price, item.currency);
    return line;
}

QString reminderNotice(const WatchReminder& reminder)
{
    // reminderLine() returns plain text with the service's values in it, so the whole line is
    // escaped here, as the title is after its cut.
    return QStringLiteral("<b><FONT color=\"clMaroon\">Ending soon: ") + reminder.alertName
           + QStringLiteral("</font></b><br>") + escaped(shortTitle(reminder.item.title)) + QStringLiteral("<br>")
           + escaped(reminderLine(reminder)) + QStringLiteral("<br><ahref=\"") + QString::number(reminder.item.alertId)
           + QStringLiteral("\">Click here to view the results</a>");
}

QString forwardingFailedNotice(const QString& message)
{
    return QStringLiteral("<b><FONT color=\"clMaroon\">Forwarding failed</font></b><br>") + escaped(message);
}

} // namespace quorvel
