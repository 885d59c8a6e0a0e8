// The main window as a screen reader and a keyboard user meet it: every
// field names itself by its label, nothing hidden is in the accessibility
// tree, and the keyboard focus can be seen wherever it goes.
#include "ColourContrast.h"
#include "FreshMainWindow.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "app/MainWindow.h"
#include "storage/SqlQuery.h"
#include "ui/FocusFrameStyle.h"

#include <QAccessible>
#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace quorvel;
using quorvel::test::contrast;

namespace {

// Pixels that change by at least 3:1 between two pictures of a control: what
// a focus indicator must show.
constexpr int kVisibleChange = 20; // pixels: a short line at least

int strongChanges(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return 0;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0 ? 1 : 0;
    return changed;
}

// The accessible names of an interface's subtree, depth first.
void collectNames(QAccessibleInterface* node, QStringList* names, int depth = 0)
{
    if (!node || depth > 40)
        return;
    names->append(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i)
        collectNames(node->child(i), names, depth + 1);
}

// A control the test cannot picture: the web view draws through its own
// engine, not through the widget's paint.
bool insideWebView(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->inherits("QWebEngineView"))
            return true;
    }
    return false;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldsNameTheirLabel_data();
    void fieldsNameTheirLabel();
    void hiddenThingsAreOutOfTheTree();
    void everyFocusableControlShowsItsFocus();

private:
    std::unique_ptr<MainWindow> m_form;
};

void TestAccessibility::initTestCase()
{
    qputenv("QUORVEL_SERVICE_HOST", "127.0.0.1:9");
    installProgramStyle();
    QAccessible::setActive(true);
}

void TestAccessibility::init()
{
    m_form = test::openFreshMainWindow();
    QVERIFY(m_form);
}

void TestAccessibility::cleanup()
{
    test::closeMainWindow(m_form);
}

void TestAccessibility::fieldsNameTheirLabel_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("alert name") << "edName"
                                << "Alert Name";
    QTest::newRow("keywords") << "edKeywords"
                              << "Keyword(s)";
    QTest::newRow("search type") << "cbSearchType"
                                 << "Search Type";
    QTest::newRow("time window") << "cbStartedWithin"
                                 << "Ending Within";
    QTest::newRow("site") << "cbCountry"
                          << "eBay Site";
    QTest::newRow("lowest price") << "edMinPrice"
                                  << "Lowest Price";
    QTest::newRow("highest price") << "edMaxPrice"
                                   << "Highest Price";
}

// A screen reader announces a field with the label that stands beside it
// (for a list, by the labelled-by relation; its name is the chosen entry).
void TestAccessibility::fieldsNameTheirLabel()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QWidget* widget = m_form->findChild<QWidget*>(field);
    QVERIFY(widget);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(node);
    QStringList labels;
    for (const auto& relation : node->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{label});
}

// The hidden Categories tab, the alert list's hidden cells and the skin's
// button template are nothing a user can reach, so the tree does not hold
// them; the interval list, which has no label of its own, is named.
void TestAccessibility::hiddenThingsAreOutOfTheTree()
{
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(m_form.get()), &names);
    QVERIFY(names.contains(QStringLiteral(" General Settings")));
    QVERIFY2(!names.contains(QStringLiteral(" Categories ")), "the hidden tab");
    QVERIFY2(!names.contains(QStringLiteral("QuorvelColors")), "the button template");
    for (const char* cell : {"id", "last check", "interval"})
        QVERIFY2(!names.contains(QLatin1String(cell)), cell);

    auto* list = m_form->findChild<QTreeWidget*>(QStringLiteral("lvAlerts"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->columnCount(), 3);

    auto* interval = m_form->findChild<QWidget*>(QStringLiteral("cbTimer"));
    QVERIFY(!interval->accessibleName().isEmpty());
}

// Tab walks through every control of the window; each shows that it has the
// focus with a change that stands out (3:1) from how it looked without it.
void TestAccessibility::everyFocusableControlShowsItsFocus()
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {QStringLiteral("Lamp"), QStringLiteral("lamp")});
    m_form->alertsPane()->loadAlertList();
    // The table in front, so Tab goes through it rather than the web view.
    m_form->findChild<QTabWidget*>(QStringLiteral("pcResults"))->setCurrentIndex(0);

    QWidget* first = QApplication::focusWidget();
    QVERIFY(first);
    QList<QWidget*> order{first};
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        if (!reached || order.contains(reached))
            break;
        order << reached;
    }
    QStringList names;
    for (const QWidget* widget : order)
        names << widget->objectName();
    QVERIFY2(names.contains(QStringLiteral("lbSearchHelp")), qPrintable(names.join(QLatin1Char(' '))));

    QStringList faults;
    for (int i = 1; i < order.size(); ++i) {
        QWidget* control = order.at(i);
        if (insideWebView(control))
            continue;
        order.at(i - 1)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(order.at(i - 1)->hasFocus());
        const QImage without = control->grab().toImage();
        QTest::keyClick(order.at(i - 1), Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        if (strongChanges(without, control->grab().toImage()) < kVisibleChange)
            faults << QStringLiteral("%1 (%2)").arg(control->objectName(),
                                                    QLatin1String(control->metaObject()->className()));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QUORVEL_TEST_GUI_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
