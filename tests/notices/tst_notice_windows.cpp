/*
 * Exercises the item rows inside a notice, the thumbnails they load, the settings dialog and the
 * list of recent notices, all as real widgets. A local HTTP server stands in for the picture host
 * and the forwarding address, handing out its queued answers in order and recording the requests.
 * Clicks go to child widgets found by object name, and signal spies show what they led to. Work
 * that passes through the network or the event loop is polled, while anything that must happen
 * within the call is checked directly.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "notices/NoticeItemRows.h"
#include "notices/NoticeWindow.h"
#include "notices/NotificationsDialog.h"
#include "notices/RecentNotices.h"
#include "notices/RecentNoticesWindow.h"
#include "notices/ThumbnailLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QToolButton>

using namespace quorvel;
using quorvel::test::Answer;
using quorvel::test::HttpTestServer;

namespace {

// The base item has one price, no Buy It Now price and no end time, so a test sets only what it is
// about. An empty picture means there is nothing to fetch.
FoundItem item(const QString& id, const QString& title, const QString& pic = {})
{
    FoundItem found;
    found.itemId = id;
    found.title = title;
    found.price = QStringLiteral("12.50");
    found.currency = QStringLiteral("USD");
    found.picture = pic;
    return found;
}

// Encodes in memory: the buffer writes into bytes, which is complete when save() returns. The
// single colour lets a test recognise the picture after it has been scaled.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returned as an image because images compare by content, which lets a row's picture be checked
// against the placeholder pixel by pixel.
QImage shownPicture(const QWidget& row)
{
    return row.findChild<QLabel*>(QStringLiteral("noticeItemPicture"))->pixmap().toImage();
}

} // namespace

class NoticeWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void richRowsShowThreeItemsAsPlainText();
    void clickOnARowAsksForTheItem();
    void auctionRowsOfferAWatch_data();
    void auctionRowsOfferAWatch();
    void thumbnailIsLoadedAtItsShownSize();
    void thumbnailFailureKeepsThePlaceholder();
    void thumbnailDecodeIsBoundedByPixels_data();
    void thumbnailDecodeIsBoundedByPixels();
    void noticeWindowGrowsForTheRowsAndDropsThem();
    void auctionWithBuyItNowShowsBothPricesWhole();
    void dialogShowsAndReturnsTheSettings();
    void sendTestReportsTheOutcome();
    void sendTestShowsEachTarget();
    void rightToLeftTitleStartsAtTheRight();
    void recentNoticesListNewestFirstWithWorkingLinks();
};

void NoticeWindowsTest::richRowsShowThreeItemsAsPlainText()
{
    // Serves two checks at once: it begins with a tag, to show whether markup is interpreted, and
    // is too long for a row, to force the shortening.
    const QString longTitle = QStringLiteral(
        "<b>Bold</b> lot of very long cables and lamps and more lamps and more cables");
    NoticeItemRows rows({item(QStringLiteral("1"), longTitle), item(QStringLiteral("2"), QStringLiteral("Two")),
                         item(QStringLiteral("3"), QStringLiteral("Three")),
                         item(QStringLiteral("4"), QStringLiteral("Four"))},
                        nullptr);
    const auto rowWidgets = rows.findChildren<QWidget*>(QStringLiteral("noticeItem"));
    // Four items went in, so the fourth must be left out and not squeezed in.
    QCOMPARE(rowWidgets.size(), NoticeItemRows::kMaxRows);
    const auto titles = rows.findChildren<QLabel*>(QStringLiteral("noticeItemTitle"));
    QCOMPARE(titles.size(), 3);
    // A label's default format guesses and would render a title that looks like HTML. Titles come
    // from the listings, so the format is set to plain.
    QCOMPARE(titles.first()->textFormat(), Qt::PlainText);
    QVERIFY(titles.first()->text().startsWith(QStringLiteral("<b>Bold</b>"))); // shown as text, not markup
    QVERIFY(titles.first()->text().endsWith(QChar(0x2026))); // shortened to fit
    QCOMPARE(rows.findChildren<QLabel*>(QStringLiteral("noticeItemPrice")).first()->text(),
             QStringLiteral("12.50 USD"));
    // No picture: the placeholder.
    QCOMPARE(shownPicture(*rowWidgets.first()), thumbnailPlaceholder(NoticeItemRows::kThumbnailSide).toImage());
}

void NoticeWindowsTest::clickOnARowAsksForTheItem()
{
    NoticeItemRows rows(
        {item(QStringLiteral("11"), QStringLiteral("One")), item(QStringLiteral("22"), QStringLiteral("Two"))},
        nullptr);
    rows.show();
    // Clicks need a laid-out window, since the label's place decides what is hit.
    QVERIFY(QTest::qWaitForWindowExposed(&rows));
    QSignalSpy clicked(&rows, &NoticeItemRows::itemClicked);
    QWidget* second = rows.findChildren<QWidget*>(QStringLiteral("noticeItem")).at(1);
    // The click goes to the title, not to the row itself: a click on a child label has to count as
    // one on its row.
    QTest::mouseClick(second->findChild<QLabel*>(QStringLiteral("noticeItemTitle")), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // The id is that of the second row, which a handler tied to the wrong item would get wrong.
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("22"));
}

void NoticeWindowsTest::auctionRowsOfferAWatch_data()
{
    // A watch is offered when the item has an end time and is an auction. With details the listing
    // type decides that; without them a Buy It Now price counts against it.
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("buyItNow");
    QTest::addColumn<QString>("listingType"); // empty: no details kept
    QTest::addColumn<bool>("offered");
    // Qt Test turns these plain literals into strings for the QString columns.
    QTest::newRow("an auction") << "01/02/2031 10:00:00"
                                << ""
                                << "" << true;
    // The same 30.00 as in the next two rows, yet offered, because the kept listing type says it
    // is an auction.
    QTest::newRow("an auction with Buy It Now") << "01/02/2031 10:00:00"
                                                << "30.00"
                                                << "Chinese" << true;
    QTest::newRow("a fixed-price listing") << "01/02/2031 10:00:00"
                                           << "30.00"
                                           << "FixedPriceItem" << false;
    // Without a listing type the price cannot be told from that of a fixed-price listing, so no
    // watch is offered.
    QTest::newRow("Buy It Now, no details") << "01/02/2031 10:00:00"
                                            << "30.00"
                                            << "" << false;
    // Neither price nor type speaks against an auction here; the missing end time alone rules the
    // watch out.
    QTest::newRow("no end") << ""
                            << ""
                            << "" << false;
}

void NoticeWindowsTest::auctionRowsOfferAWatch()
{
    QFETCH(QString, endTime);
    QFETCH(QString, buyItNow);
    QFETCH(QString, listingType);
    QFETCH(bool, offered);
    FoundItem found = item(QStringLiteral("31"), QStringLiteral("Brass lamp"));
    found.alertId = 7;
    found.localEndTime = endTime;
    found.buyItNowPrice = buyItNow;
    // Details stay absent for an empty type, so those rows test an item without details and not
    // one whose details hold an empty type.
    if (!listingType.isEmpty()) {
        found.details = ItemDetails{};
        found.details->listingType = listingType;
    }
    NoticeItemRows rows({found}, nullptr);
    rows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rows));
    auto* watch = rows.findChild<QToolButton*>(QStringLiteral("noticeItemWatch"));
    // The button is left out altogether when no watch is offered, not merely hidden or disabled.
    QCOMPARE(watch != nullptr, offered);
    // For the rows without an offer, the absence was the whole test.
    if (!watch)
        return;
    QSignalSpy requested(&rows, &NoticeItemRows::watchRequested);
    QSignalSpy clicked(&rows, &NoticeItemRows::itemClicked);
    QTest::mouseClick(watch, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    // The spy keeps arguments as variants, so the item is unpacked from one. It must carry
    // everything the watch needs, since the receiver gets nothing else.
    const auto asked = requested.first().first().value<FoundItem>();
    QCOMPARE(asked.itemId, QStringLiteral("31"));
    // The alert id and end time have to survive both the signal and the conversion to a watched
    // item.
    QCOMPARE(watchedItemOf(asked).alertId, 7);
    QCOMPARE(watchedItemOf(asked).localEndTime, endTime);
    // Watched once; the button is no way to the page.
    QVERIFY(!watch->isEnabled());
    QCOMPARE(watch->text(), QStringLiteral("Watched"));
    QCOMPARE(clicked.count(), 0);
}

void NoticeWindowsTest::thumbnailIsLoadedAtItsShownSize()
{
    HttpTestServer server;
    // Fitting 400 by 200 into a square of 36 scales by 0.09, which gives 36 by 18.
    server.enqueue(Answer::ok(pngOf(QSize(400, 200))));
    ThumbnailLoader loader;
    // Stored without "http://", as the program keeps pictures.
    NoticeItemRows rows({item(QStringLiteral("1"), QStringLiteral("One"), server.host() + QStringLiteral("/p.png"))},
                        &loader);
    QWidget* row = rows.findChild<QWidget*>(QStringLiteral("noticeItem"));
    // Fetched once the rows are on view.
    rows.show();
    // Waits for the picture to stop having the placeholder's square size. This works because the
    // served picture is twice as wide as high; a square one would look the same by size.
    QTRY_VERIFY(shownPicture(*row).size() != QSize(NoticeItemRows::kThumbnailSide, NoticeItemRows::kThumbnailSide));
    // Decoded fitted into the square, aspect kept.
    QCOMPARE(shownPicture(*row).size(), QSize(36, 18));
    QCOMPARE(shownPicture(*row).pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(server.requests().first().path(), QStringLiteral("/p.png"));
}

void NoticeWindowsTest::thumbnailFailureKeepsThePlaceholder()
{
    HttpTestServer server;
    // The request itself succeeds, so it is the decoding that fails here, not the transfer.
    server.enqueue(Answer::ok(QByteArrayLiteral("this is no picture")));
    ThumbnailLoader loader;
    bool done = false;
    // Starts as a valid picture of one pixel, so a null image afterwards must have come from the
    // callback.
    QImage result(1, 1, QImage::Format_RGB32);
    loader.load(server.url(QStringLiteral("/bad.png")), QSize(36, 36), &loader, [&](const QImage& image) {
        result = image;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(result.isNull());

    // Not a web address: refused at once, nothing fetched.
    done = false;
    loader.load(QStringLiteral("file:///etc/hostname"), QSize(36, 36), &loader, [&](const QImage& image) {
        result = image;
        done = true;
    });
    // No waiting here: for a refused address the callback has to run before load() returns.
    QVERIFY(done);
    QVERIFY(result.isNull());
    // The count is still that of the first load, so the refused address caused no request to the
    // server.
    QCOMPARE(server.requests().size(), 1);
}

// A picture's header says how large it decodes: a few kilobytes may claim
// more pixels than memory holds. One-bit pictures keep the test's own
// memory small; what counts is the size the header claims.
void NoticeWindowsTest::thumbnailDecodeIsBoundedByPixels_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<QSize>("fitted"); // empty: refused
    // The fitted height follows from the width: 1200 * 36 / 1600 = 27.
    QTest::newRow("a listing's large picture") << QSize(1600, 1200) << QSize(36, 27);
    // 4096 * 4096 = 16,777,216 pixels are still decoded.
    QTest::newRow("the most pixels taken") << QSize(4096, 4096) << QSize(36, 36);
    // 4097 * 4096 = 16,781,312 pixels are refused, so together with the row above this pins the
    // bound to within one column.
    QTest::newRow("one column more") << QSize(4097, 4096) << QSize();
    // Only 200 high, but 20,000,000 pixels in all: the product counts, and a small side does not
    // help.
    QTest::newRow("a long strip") << QSize(100000, 200) << QSize();
}

void NoticeWindowsTest::thumbnailDecodeIsBoundedByPixels()
{
    QFETCH(QSize, claimed);
    QFETCH(QSize, fitted);
    QImage picture(claimed, QImage::Format_Mono);
    // A new image has undefined contents; filling it makes the picture the same on every run and
    // lets it compress to very little.
    picture.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    // Called directly, without loader or server, so only the decoding is under test.
    const QImage decoded = decodeFitted(bytes, QSize(36, 36));
    // A default QSize is -1 by -1 and therefore empty, which marks the refused rows.
    if (fitted.isEmpty())
        QVERIFY(decoded.isNull());
    else
        QCOMPARE(decoded.size(), fitted);
}

void NoticeWindowsTest::noticeWindowGrowsForTheRowsAndDropsThem()
{
    NoticeWindow window;
    window.addNotice(QStringLiteral("plain"));
    QCOMPARE(window.height(), NoticeWindow::kHeight);
    auto* rows = new NoticeItemRows(
        {item(QStringLiteral("1"), QStringLiteral("One")), item(QStringLiteral("2"), QStringLiteral("Two"))}, nullptr);
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching a dangling pointer.
    QPointer<QWidget> watched(rows);
    window.addNotice(QStringLiteral("rich"), rows);
    // Two rows need more than the height of one thumbnail, so the growth must exceed that; the
    // width stays fixed.
    QVERIFY(window.height() > NoticeWindow::kHeight + NoticeItemRows::kThumbnailSide);
    QCOMPARE(window.width(), NoticeWindow::kWidth);
    QVERIFY(rows->isVisible());
    window.showPrevious();
    // Going back to the plain notice shrinks the window and hides the rows but keeps them, since
    // the rich notice can still be paged to.
    QCOMPARE(window.height(), NoticeWindow::kHeight);
    QVERIFY(!rows->isVisible());
    // Brings the rich notice on view again, because deleteCurrent() removes whichever notice is
    // shown.
    window.showNext();
    window.deleteCurrent();
    // Polled because the widget may be destroyed only once the event loop runs again.
    QTRY_VERIFY(watched.isNull());
    QCOMPARE(window.height(), NoticeWindow::kHeight);
}

void NoticeWindowsTest::auctionWithBuyItNowShowsBothPricesWhole()
{
    FoundItem both = item(QStringLiteral("1"), QStringLiteral("Brass lamps, a lot of twelve"));
    both.price = QStringLiteral("10.00");
    both.buyItNowPrice = QStringLiteral("45.00");
    FoundItem fixed = item(QStringLiteral("2"), QStringLiteral("Cables"));
    // Equal prices stand for a fixed-price listing, so this row must show a single price without a
    // label.
    fixed.buyItNowPrice = fixed.price;
    NoticeWindow window;
    // The window is the only holder of the rows from here on and deletes them with the notice.
    window.addNotice(QStringLiteral("rich"), new NoticeItemRows({both, fixed}, nullptr));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto prices = window.findChildren<QLabel*>(QStringLiteral("noticeItemPrice"));
    QCOMPARE(prices.size(), 2);
    // In a row the two prices stand on separate lines, so the label needs twice the height.
    QCOMPARE(prices.at(0)->text(), QStringLiteral("Bid 10.00 USD\nBuy It Now 45.00 USD"));
    QCOMPARE(prices.at(1)->text(), QStringLiteral("12.50 USD"));
    // Nothing of either is cut off.
    for (const QLabel* price : prices) {
        // The size hint is what the text needs, so a label smaller than it would cut something
        // off.
        QVERIFY(price->height() >= price->sizeHint().height());
        QVERIFY(price->width() >= price->sizeHint().width());
        // The last pixel row of the label must lie inside its parent; bottom() is inclusive, hence
        // strictly less than the height.
        QVERIFY(price->geometry().bottom() < price->parentWidget()->height());
    }
}

void NoticeWindowsTest::dialogShowsAndReturnsTheSettings()
{
    NotificationsDialog dialog;
    // Defaults: rich on, own window, quiet hours and forwarding off.
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("cbRichNotice"))->isChecked());
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cbNoticeTarget"))->currentIndex(), 0);
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("cbQuietHours"))->isChecked());
    // The quiet times follow their check box, and the test button needs a forwarding target that
    // is switched on.
    QVERIFY(!dialog.findChild<QTimeEdit*>(QStringLiteral("teQuietFrom"))->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("btnSendTest"))->isEnabled());

    NoticeSettings chosen;
    // The switches and the target are set against the defaults checked above, so a value that is
    // not carried over shows up in the comparison.
    chosen.richNotice = false;
    chosen.target = NoticeTarget::Desktop;
    chosen.quietHours = true;
    chosen.quietFrom = QTime(21, 30);
    chosen.quietTo = QTime(8, 0);
    chosen.forwardToCommand = true;
    chosen.forwardCommand = QStringLiteral("/bin/true");
    chosen.forwardTimeLimitSeconds = 7;
    chosen.forwardFormat = ForwardFormat::Gotify;
    dialog.setSettings(chosen);
    // Compares the whole structure, so everything setSettings() puts into the widgets must come
    // back out of them.
    QCOMPARE(dialog.settings(), chosen);
    QVERIFY(dialog.findChild<QTimeEdit*>(QStringLiteral("teQuietFrom"))->isEnabled());
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnSendTest"))->isEnabled());

    // OK stores them and reports them.
    QSignalSpy saved(&dialog, &NotificationsDialog::settingsSaved);
    // Changed in the widgets and not through setSettings(), as a user would, so accept() has to
    // read the controls.
    dialog.findChild<QCheckBox*>(QStringLiteral("cbForwardToAddress"))->setChecked(true);
    dialog.findChild<QLineEdit*>(QStringLiteral("edForwardAddress"))
        ->setText(QStringLiteral(" https://push.example/t "));
    dialog.show();
    dialog.accept();
    QCOMPARE(saved.count(), 1);
    // Read back from the store and not from the dialog. The blanks typed around the address are
    // gone.
    const NoticeSettings stored = NoticeSettings::load();
    QCOMPARE(stored.forwardAddress, QStringLiteral("https://push.example/t"));
    QCOMPARE(stored.target, NoticeTarget::Desktop);
    QCOMPARE(stored.quietFrom, QTime(21, 30));
}

void NoticeWindowsTest::sendTestReportsTheOutcome()
{
    HttpTestServer server;
    // One answer for each click, taken in this order: first a success, then a 403.
    server.enqueue(Answer::ok("ok"));
    server.enqueue(Answer::failure(403));
    NotificationsDialog dialog;
    NoticeSettings settings;
    settings.forwardToAddress = true;
    settings.forwardAddress = server.url(QStringLiteral("/hook"));
    // The dialog is not accepted in this test, so the button must work with what is entered, not
    // with stored settings.
    dialog.setSettings(settings);
    auto* result = dialog.findChild<QLabel*>(QStringLiteral("lbTestResult"));
    auto* test = dialog.findChild<QPushButton*>(QStringLiteral("btnSendTest"));
    test->click();
    // The outcome arrives over the network. Waiting for it also matters for the second click,
    // since click() does nothing on a disabled button.
    QTRY_VERIFY(result->text().contains(QStringLiteral("reached")));
    QCOMPARE(server.requests().first().method, QByteArrayLiteral("POST"));
    test->click();
    QTRY_VERIFY2(result->text().contains(QStringLiteral("403")), qPrintable(result->text()));
}

void NoticeWindowsTest::sendTestShowsEachTarget()
{
    // A port nobody listens on: the address refuses the connection.
    QTcpServer closed;
    // Without a port given, the system picks a free one, so the test does not depend on a fixed
    // number.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Must be read before close(), after which the server reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    NotificationsDialog dialog;
    NoticeSettings settings;
    settings.forwardToAddress = true;
    settings.forwardAddress = QStringLiteral("http://127.0.0.1:%1/hook").arg(port);
    settings.forwardToCommand = true;
    // cat ends successfully once its input is closed, so it serves as a command that works.
    settings.forwardCommand = QStringLiteral("/bin/cat");
    dialog.setSettings(settings);
    auto* result = dialog.findChild<QLabel*>(QStringLiteral("lbTestResult"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnSendTest"))->click();
    // The text says "sending" while a result is outstanding, so its absence means both targets
    // have reported.
    QTRY_VERIFY2(!result->text().contains(QStringLiteral("sending")), qPrintable(result->text()));
    // Each target has a line of its own, address before command, and the failure of one neither
    // stops nor hides the other.
    QCOMPARE(result->text(), QStringLiteral("The web address: not reached: the connection was refused.\n"
                                            "The command: reached."));
}

void NoticeWindowsTest::rightToLeftTitleStartsAtTheRight()
{
    // The first title is in Hebrew letters, written as escapes; the second, in Latin letters, is
    // the control.
    NoticeItemRows rows(
        {item(QStringLiteral("1"),
              QStringLiteral("\u05DE\u05E0\u05D5\u05E8\u05D5\u05EA \u05DC\u05E9\u05D5\u05DC\u05D7\u05DF")),
         item(QStringLiteral("2"), QStringLiteral("Desk lamps"))},
        nullptr);
    const auto titles = rows.findChildren<QLabel*>(QStringLiteral("noticeItemTitle"));
    QCOMPARE(titles.size(), 2);
    // The alignment also holds vertical flags, so the bit is masked out and not compared as a
    // whole.
    QVERIFY(titles.at(0)->alignment() & Qt::AlignRight);
    QVERIFY(!(titles.at(1)->alignment() & Qt::AlignRight));
}

void NoticeWindowsTest::recentNoticesListNewestFirstWithWorkingLinks()
{
    RecentNotices recent;
    // Added oldest first, so the newest-first order has to come from the window. Different
    // targets, 5 and 7, show later which link was followed.
    recent.add(QDateTime(QDate(2030, 1, 1), QTime(9, 0)), QStringLiteral("<b>Older</b> <ahref=\"5\">five</a>"));
    recent.add(QDateTime(QDate(2030, 1, 1), QTime(10, 0)), QStringLiteral("Newer <ahref=\"7\">seven</a>"));
    // The window follows this list while it is open. Being declared later, it is destroyed first,
    // so the list outlives it.
    RecentNoticesWindow window(recent);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text = window.view()->toPlainText();
    QVERIFY(text.indexOf(QStringLiteral("Newer")) < text.indexOf(QStringLiteral("Older")));
    // The tag is gone from the plain text, so the notice was rendered as markup.
    QVERIFY(!text.contains(QStringLiteral("<b>")));

    // The first link (the newest notice's) by keyboard, as a user may.
    QSignalSpy clicked(&window, &RecentNoticesWindow::anchorClicked);
    // Tab moves between links only inside the view that has the focus; the first Tab selects the
    // first link and Return follows it.
    window.view()->setFocus();
    QTest::keyClick(window.view(), Qt::Key_Tab);
    QTest::keyClick(window.view(), Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("7"));

    // A notice arriving while it is open shows at once.
    recent.add(QDateTime(QDate(2030, 1, 1), QTime(11, 0)), QStringLiteral("Newest"));
    // Read straight after add(), without running the event loop, so the list must be updated
    // within that call.
    const QString updated = window.view()->toPlainText();
    QVERIFY(updated.contains(QStringLiteral("Newest")));
    QVERIFY(updated.indexOf(QStringLiteral("Newest")) < updated.indexOf(QStringLiteral("Newer")));
}

QUORVEL_TEST_GUI_MAIN(NoticeWindowsTest)
#include "tst_notice_windows.moc"
