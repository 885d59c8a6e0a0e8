// "Filters": what the user types is taken only when it can be used; bad
// input gets a clear message and the dialog stays open with it; filters go
// in and come out unchanged; and the editor saves them with the alert, or
// nothing when they cannot be used.
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertEditor.h"
#include "alerts/AlertFilters.h"
#include "alerts/AlertsPane.h"
#include "alerts/FiltersDialog.h"
#include "storage/SqlQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

using namespace quorvel;
using test::ModalWatcher;

namespace {

using Typing = std::function<void(FiltersDialog&)>;

// Finds a control by object name and exact widget type. A control that is missing, renamed or of
// another type ends the whole test program here, so callers use the pointer without testing it.
template <typename T>
T* control(FiltersDialog& dialog, const char* name)
{
    auto* found = dialog.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Hands back the typing as a closure for a table row to keep until a dialog exists; the text is
// captured by value because the argument is gone by then. The box is ticked first, as a user would
// have to: the list is disabled while every filter is off.
Typing onlySellers(const QString& text)
{
    return [text](FiltersDialog& d) {
        control<QCheckBox>(d, "cbOnlySellers")->setChecked(true);
        control<QPlainTextEdit>(d, "edOnlySellers")->setPlainText(text);
    };
}

// The radius is text, not a number, so that rows can also type "0" or "ten".
Typing pickup(const QString& radius, const QString& postalCode, const QString& country)
{
    return [=](FiltersDialog& d) {
        control<QRadioButton>(d, "rbPickup")->setChecked(true);
        control<QLineEdit>(d, "edPickupRadius")->setText(radius);
        control<QLineEdit>(d, "edPickupPostalCode")->setText(postalCode);
        control<QLineEdit>(d, "edPickupCountry")->setText(country);
    };
}

// Gives distinct names, one to a line: names(251) runs from seller_0 to seller_250, one more than
// the 250 the dialog takes.
QString names(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("seller_%1").arg(i);
    return list.join(QLatin1Char('\n'));
}

// The sample for both the round trip and the save. itemCountry stays unset because the dialog
// offers a country and a pickup area as separate radio buttons. The summary test spells out these
// values, so a change here needs one there too.
AlertFilters everyFilter()
{
    AlertFilters f;
    f.sellers = {"Bulk.Deals-247", "mega_lots_usa"};
    f.excludedSellers = {"a1b2c3d4e5f6g7h8"};
    f.minFeedbackScore = 500;
    f.minPositivePercent = 98.5;
    // The postal code is stored without its blank, since the dialog refuses "LS1 3AD". The summary
    // shows this area as "within 30 km of LS13AD (GB)".
    f.pickup = PickupArea{"GB", "LS13AD", 30, true};
    // The summary names these two conditions "New, Like New".
    f.conditionIds = {1000, 2750};
    f.freeShippingOnly = true;
    f.shipsToCountry = "DE";
    f.markRelists = true;
    f.tellRelistsAsNew = true;
    f.reminderMinutes = 15;
    return f;
}

} // namespace

// Lets a table column hold a Typing and QFETCH take it out again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Typing)

class TestFiltersDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so no row sees what another
    // one saved.
    void init()
    {
        m_db = std::make_unique<test::TemplateDatabase>();
        QVERIFY(m_db->isOpen());
        QVERIFY(ensureAlertFiltersTable());
    }
    void cleanup() { m_db.reset(); }

    // Each row pairs something typed with a fragment of the message it must bring. Only the
    // fragment is compared, so the rest of the wording can change freely.
    void badInputIsRefusedWithAClearMessage_data()
    {
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QString>("message");
        QTest::newRow("251 sellers") << onlySellers(names(251)) << "holds 251 names; the marketplace takes at most 250";
        // The blank separates two names, and the message has to quote the bad one, not the whole
        // input.
        QTest::newRow("a name with |") << onlySellers("good.seller bad|seller") << "\u201Cbad|seller\u201D";
        QTest::newRow("a name with a comma") << onlySellers("one,two") << "Separate the names by blanks or line breaks";
        QTest::newRow("a name in quotes") << onlySellers("\"Mega Lots\"") << "holds a sign no seller name has";
        // Blanks and line breaks alone count as no seller at all.
        QTest::newRow("an empty list") << onlySellers(" \n ") << "Type at least one seller";
        QTest::newRow("a postal code with a space")
            << pickup("10", "LS1 3AD", "GB") << "without spaces (\u201CLS13AD\u201D)";
        // This row and the next lie on either side of the range of 1 to 1000, and both must name
        // the whole range.
        QTest::newRow("a radius of 0") << pickup("0", "10001", "US") << "runs from 1 to 1000 miles";
        QTest::newRow("a radius of 100,000") << pickup("100000", "10001", "US") << "runs from 1 to 1000 miles";
        QTest::newRow("a radius in words") << pickup("ten", "10001", "US") << "a whole number of miles";
        QTest::newRow("no pickup country") << pickup("10", "10001", "") << "country of the pickup postal code";
        QTest::newRow("UK is not a code") << Typing([](FiltersDialog& d) {
            control<QRadioButton>(d, "rbInCountry")->setChecked(true);
            control<QLineEdit>(d, "edItemCountry")->setText(QStringLiteral("UK"));
        }) << "(the United Kingdom is GB)";
        QTest::newRow("an unknown country to ship to") << Typing([](FiltersDialog& d) {
            control<QCheckBox>(d, "cbShipsTo")->setChecked(true);
            control<QLineEdit>(d, "edShipsTo")->setText(QStringLiteral("XX"));
        }) << "\u201CXX\u201D is no country code";
        // Here the bad value comes in through setFilters(), not a control: a stored condition that
        // is unknown must be reported, not dropped in silence.
        QTest::newRow("a condition that does not exist") << Typing([](FiltersDialog& d) {
            AlertFilters stored;
            stored.conditionIds = {1234};
            d.setFilters(stored);
        }) << "The condition 1234 does not exist";
    }

    // Asks for the problem twice: filters() returns it as text, then accept() must show that same
    // text in a single message and leave the dialog open.
    void badInputIsRefusedWithAClearMessage()
    {
        QFETCH(Typing, typing);
        QFETCH(QString, message);
        FiltersDialog dialog;
        dialog.show();
        typing(dialog);
        QString problem;
        dialog.filters(&problem);
        QVERIFY2(problem.contains(message), qPrintable(problem));
        // Has to exist before accept(), because the message appears during that call.
        ModalWatcher watcher;
        dialog.accept();
        QCOMPARE(watcher.messages.size(), 1);
        QCOMPARE(watcher.messages.first().text, problem);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    // One dialog is filled, emptied and typed into in turn, so the later steps also show that
    // nothing of the earlier ones stays behind.
    void filtersGoInAndComeOutUnchanged()
    {
        FiltersDialog dialog;
        dialog.setFilters(everyFilter());
        QString problem;
        QCOMPARE(dialog.filters(&problem), everyFilter());
        QVERIFY(problem.isEmpty());
        // All off at first.
        dialog.setFilters(AlertFilters{});
        // Fails if setFilters() leaves a control as everyFilter() had set it.
        QCOMPARE(dialog.filters(), AlertFilters{});
        QVERIFY(control<QRadioButton>(dialog, "rbAnywhere")->isChecked());
        QVERIFY(!control<QPlainTextEdit>(dialog, "edOnlySellers")->isEnabled());
        QVERIFY(!control<QCheckBox>(dialog, "cbTellRelists")->isEnabled());
        // Typed in any case and with the country's name behind the code.
        control<QRadioButton>(dialog, "rbInCountry")->setChecked(true);
        // Only the code in front of the blank counts, in capitals: "cn China" becomes "CN".
        control<QLineEdit>(dialog, "edItemCountry")->setText(QStringLiteral("cn China"));
        QCOMPARE(dialog.filters().itemCountry, QStringLiteral("CN"));
        // The local pickup says what the marketplace then finds.
        QVERIFY(
            control<QLabel>(dialog, "lbPickupNote")->text().contains(QStringLiteral("only lots offered for local")));
    }

    // Follows one alert through a refused save, a good save, opening again and taking the filters
    // off. The Save button serves as the sign of unsaved changes: off after opening, on after
    // applyFilters(), still on after a refusal and off after a save.
    void theEditorSavesTheFiltersWithTheAlertOrNothing()
    {
        const qint32 id = test::insertAlert(QStringLiteral("Phones"), QStringLiteral("phone"));
        AlertsPane pane;
        pane.show();
        pane.loadAlertList();
        pane.openAlert(QString::number(id));
        auto* editor = pane.findChild<AlertEditor*>();
        auto* save = pane.findChild<QPushButton*>(QStringLiteral("agbSaveC"));
        QVERIFY(editor && save && !save->isEnabled());
        QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("agbFilters"))->isEnabled());

        // Filters the marketplace could not use: a message, and nothing saved.
        AlertFilters bad;
        bad.itemCountry = QStringLiteral("UK");
        editor->applyFilters(bad);
        QVERIFY(save->isEnabled());
        {
            // The block ends the watcher before the later saves, which are expected to go through
            // without a message.
            ModalWatcher watcher;
            save->click();
            QCOMPARE(watcher.messages.size(), 1);
            QVERIFY(watcher.messages.first().text.contains(QStringLiteral("United Kingdom is GB")));
        }
        // An alert with nothing stored loads as default filters, so this equality shows that the
        // refused save wrote nothing.
        QCOMPARE(loadAlertFilters(id), AlertFilters{});
        QVERIFY(save->isEnabled());

        editor->applyFilters(everyFilter());
        save->click();
        QVERIFY(!save->isEnabled());
        QCOMPARE(loadAlertFilters(id), everyFilter());

        // Opened again, the tab says what they do.
        pane.openAlert(QString::number(id));
        const QString summary = pane.findChild<QLabel*>(QStringLiteral("lbFiltersSummary"))->text();
        for (const char* part : {"Only from 2 sellers", "Never from a1b2c3d4e5f6g7h8", "Feedback score 500 or more",
                                 "98.5 % positive or more", "Local pickup within 30 km of LS13AD (GB)", "New, Like New",
                                 "Free shipping", "Ships to DE", "Relisted lots marked and told"})
            QVERIFY2(summary.contains(QLatin1String(part)), qPrintable(summary));

        // Every filter taken off leaves no row behind.
        editor->applyFilters(AlertFilters{});
        // Empty filters must delete the stored row, not write one full of defaults. The query
        // below counts the rows of the whole table, which works because this test saves filters
        // for one alert only.
        save->click();
        SqlQuery query;
        sqlSelect(query, QStringLiteral("SELECT alert FROM alert_filters"));
        QCOMPARE(query.rowCount(), 0);
    }

private:
    std::unique_ptr<test::TemplateDatabase> m_db;
};

// The macro for GUI tests, since these tests show real widgets.
QUORVEL_TEST_GUI_MAIN(TestFiltersDialog)
#include "tst_filters_dialog.moc"
