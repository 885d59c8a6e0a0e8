/*
 * Builds whole HTML pages as UTF-8 bytes from the arguments alone; no state is kept, and the time
 * comes in as nowMs. Each public function writes the inside of the body and hands it with a title
 * to page(), which adds the head and the style sheet. page() escapes the title but inserts the
 * body as it stands, so text from a listing or a request goes through esc() before it joins the
 * body. The item page shows live data; the others are fixed text, apart from the path repeated in
 * the not-found page.
 */
#include "Pages.h"

#include "Sites.h"

#include <QDateTime>

namespace quorvel::service {

namespace {

// Title and body go in through one two-argument arg() call, which replaces both markers in a
// single pass. With two chained calls, a title holding "%2" would have the body pasted into it.
QByteArray page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:Tahoma,Arial,sans-serif;margin:2em;color:#222;max-width:50em}"
                          "h1{color:#b22;font-size:1.5em}.price{font-size:1.3em;font-weight:bold}"
                          "table td{padding:.2em .8em .2em 0}.muted{color:#777}</style></head>"
                          "<body>%2</body></html>\n")
        .arg(title.toHtmlEscaped(), body)
        .toUtf8();
}

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Walks up through parentId and prepends each name, so the top category comes first. The walk ends
// at a category that is its own parent or at an id the tree does not know; an unknown starting id
// gives an empty text. The names are not escaped here.
QString categoryPath(const CategoryTree& tree, int id)
{
    QStringList names;
    const Category* c = tree.find(id);
    // At most 20 levels are followed, so a ring of parents cannot keep the walk going for ever.
    for (int guard = 0; c && guard < 20; ++guard) {
        names.prepend(c->name);
        if (c->parentId == c->id)
            break;
        c = tree.find(c->parentId);
    }
    return names.join(QStringLiteral(" > "));
}

// Whole days, hours and minutes; the rest is cut off, not rounded. 93784000 ms is 93784 s: one day
// leaves 7384 s, two hours leave 184 s, so it reads "1d 2h 3m".
QString duration(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1d %2h %3m").arg(s / 86400).arg(s % 86400 / 3600).arg(s % 3600 / 60);
}

} // namespace

QByteArray itemPage(const std::optional<Listing>& listing, qint64 nowMs, const CategoryTree& tree)
{
    // A missing listing still gives a full page, so a caller that wants another HTTP status must
    // look at the optional itself.
    if (!listing)
        return page(
            QStringLiteral("Item not found"),
            QStringLiteral("<h1>Item not found</h1><p>This item does not exist or is no longer available.</p>"));
    const Listing& l = *listing;
    // Price, bids and Buy It Now are taken for the same moment as the time left below.
    const ListingState state = stateAt(l, nowMs);
    const QString money = QStringLiteral("%1 %2");
    QString body = QStringLiteral("<h1>%1</h1><p class=\"muted\">Item number %2 &middot; %3</p>")
                       .arg(esc(l.title), QString::number(l.itemId), esc(categoryPath(tree, l.categoryId)));
    if (l.hasPicture)
        body += QStringLiteral("<p><img src=\"/img/%1.jpg\" width=\"280\" height=\"280\" alt=\"\"></p>").arg(l.itemId);
    body += QStringLiteral("<table>");
    // Any format other than FixedPrice is worded as an auction and also gets the row of bids.
    body += QStringLiteral("<tr><td>%1</td><td class=\"price\">%2</td></tr>")
                .arg(l.format == ListingFormat::FixedPrice ? QStringLiteral("Price:") : QStringLiteral("Current bid:"),
                     esc(money.arg(QString::number(state.currentPrice, 'f', 2), l.currency)));
    if (l.format != ListingFormat::FixedPrice)
        body += QStringLiteral("<tr><td>Bids:</td><td>%1</td></tr>").arg(state.bidCount);
    if (state.buyItNowPrice)
        body += QStringLiteral("<tr><td>Buy It Now:</td><td>%1</td></tr>")
                    .arg(esc(money.arg(QString::number(*state.buyItNowPrice, 'f', 2), l.currency)));
    const QString ends = QDateTime::fromMSecsSinceEpoch(l.endMs, Qt::UTC).toString(Qt::ISODate);
    // At exactly endMs the listing counts as ended, so duration() gets only positive spans. The
    // closing note further down tests the opposite condition and has to change along with this
    // one.
    body += nowMs < l.endMs ? QStringLiteral("<tr><td>Time left:</td><td>%1 (ends %2)</td></tr>")
                                  .arg(duration(l.endMs - nowMs), ends)
                            : QStringLiteral("<tr><td>Ended:</td><td>%1</td></tr>").arg(ends);
    // Without a matching site the row stays, with an empty cell.
    const SiteInfo* site = siteById(l.siteId);
    body += QStringLiteral("<tr><td>Item location:</td><td>%1</td></tr>").arg(esc(l.location));
    body += QStringLiteral("<tr><td>Site:</td><td>%1</td></tr>").arg(esc(site ? site->name : QString()));
    body += QStringLiteral("<tr><td>Payment:</td><td>%1</td></tr></table>")
                .arg(l.acceptsPayPal ? QStringLiteral("PayPal") : QStringLiteral("Bank transfer, cash on pickup"));
    if (nowMs >= l.endMs)
        body += QStringLiteral("<p><b>This listing has ended.</b></p>");
    body += QStringLiteral("<h2>Description</h2><p>%1</p>").arg(esc(l.description));
    // The title goes in raw because page() escapes it; escaped here too, "&" would show as
    // "&amp;".
    return page(l.title, body);
}

QByteArray tutorialPage()
{
    return page(
        QStringLiteral("Quorvel Alert video tutorial"),
        QStringLiteral("<h1>Getting started with Quorvel Alert</h1>"
                       "<ol><li>Press <b>New alert</b>, give it a name and type the keywords you are looking for.</li>"
                       "<li>Choose Buy It Now or all auctions, the time window and the site.</li>"
                       "<li>Set a price range if you like, then <b>Save changes</b>.</li>"
                       "<li>Check the alert now, or switch on automatic checks every 5 to 60 minutes.</li>"
                       "<li>New items are shown highlighted; a notice and a sound tell you about them.</li></ol>"
                       "<h2>Keyword tips</h2><ul>"
                       "<li><code>ipod nano</code>: both words.</li><li><code>(ipod,zune)</code>: either word.</li>"
                       "<li><code>\"ipod nano\"</code>: the exact phrase.</li><li><code>ipod -shuffle</code>: without "
                       "shuffle.</li>"
                       "<li><code>ipod*</code>: words starting with ipod.</li></ul>"));
}

QByteArray recommendedLinksPage()
{
    return page(
        QStringLiteral("Recommended links"),
        QStringLiteral(
            "<h1>Recommended links</h1><p>Hand-picked reading for wholesale buyers:</p><ul>"
            "<li><a href=\"/tutorial/\">Quorvel Alert tutorial</a>: set up your first alerts.</li>"
            "<li><a href=\"/tutorial/#keywords\">Keyword tips</a>: find more with fewer alerts.</li>"
            "</ul><p class=\"muted\">Buy smart: check a seller's feedback and the lot's contents before you bid.</p>"));
}

QByteArray sharePage()
{
    return page(
        QStringLiteral("Share"),
        QStringLiteral("<h1>Tell a friend</h1><p>Know someone who buys in bulk? Send them the address of this site "
                       "and they can start watching for wholesale lots in minutes.</p>"));
}

QByteArray donatePage()
{
    return page(QStringLiteral("Donate"),
                QStringLiteral(
                    "<h1>Support the project</h1><p>The program is free. If it saved you time or found you a bargain, "
                    "a small donation keeps it going. Thank you!</p>"));
}

QByteArray indexPage()
{
    return page(
        QStringLiteral("Quorvel service"),
        QStringLiteral("<h1>Quorvel service</h1><p>This service answers Quorvel Alert: searches, the category feed, "
                       "error reports, update checks and the installer download.</p><ul>"
                       "<li><a href=\"/tutorial/\">Tutorial</a></li><li><a "
                       "href=\"/program_recommended_links.php\">Recommended links</a></li>"
                       "<li><a href=\"/updates.php\">Newest version</a></li></ul>"));
}

QByteArray notFoundPage(const QString& path)
{
    // Cut before escaping: the other way round, the cut could fall inside an entity such as
    // "&lt;".
    return page(QStringLiteral("Not found"),
                QStringLiteral("<h1>Not found</h1><p>Nothing is served at %1.</p>").arg(esc(path.left(200))));
}

} // namespace quorvel::service
