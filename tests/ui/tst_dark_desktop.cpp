// The edition's windows on a desktop with a dark palette: the skin paints
// fixed light backgrounds, so every text it shows must stay dark enough to
// read on them, in every state.
#include "ColourContrast.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "alerts/NewAlertDialog.h"
#include "app/MainWindow.h"
#include "platform/Folders.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "ui/FocusFrameStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <map>

using namespace quorvel;
using quorvel::test::contrast;

namespace {

// A dark desktop theme as a user might choose it.
QPalette darkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2B, 0x2B, 0x2B));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool enabled = group != QPalette::Disabled;
        dark.setColor(group, QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
        dark.setColor(group, QPalette::WindowText, enabled ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x80, 0x80, 0x80));
        dark.setColor(group, QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(group, QPalette::Text, enabled ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        dark.setColor(group, QPalette::ButtonText, enabled ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        dark.setColor(group, QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
        dark.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    }
    return dark;
}

// Normal text needs 4.5:1; a disabled control is allowed less, but must still
// be read.
constexpr double kTextContrast = 4.5;
constexpr double kDisabledContrast = 3.0;

// The colour a widget's text sits on when the widget paints no background of
// its own: that of the nearest ancestor that does.
QColor backdropOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Window);
    }
    return {};
}

struct Pair
{
    const char* what;
    QPalette::ColorRole text;
    QPalette::ColorRole ground; // QPalette::NoRole: the backdrop
};

QList<Pair> pairsOf(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget))
        return {{"text", QPalette::Text, QPalette::Base},
                {"placeholder", QPalette::PlaceholderText, QPalette::Base},
                {"selected text", QPalette::HighlightedText, QPalette::Highlight}};
    if (qobject_cast<const QComboBox*>(widget))
        return {{"shown entry", QPalette::ButtonText, QPalette::Button},
                {"list entry", QPalette::Text, QPalette::Base},
                {"chosen list entry", QPalette::HighlightedText, QPalette::Highlight}};
    // A header's look comes from its view's style sheet, not the palette.
    if (qobject_cast<const QHeaderView*>(widget))
        return {};
    if (qobject_cast<const QAbstractItemView*>(widget))
        return {{"row", QPalette::Text, QPalette::Base},
                {"selected row", QPalette::HighlightedText, QPalette::Highlight}};
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        return {{"label", label->foregroundRole(), QPalette::NoRole}};
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)
        || qobject_cast<const QGroupBox*>(widget))
        return {{"caption", QPalette::WindowText, QPalette::NoRole}};
    return {};
}

// The largest contrast between the most common colour of a picture (its
// background) and any other colour in it (the darkest or lightest of the text).
double textContrastIn(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    double best = 1.0;
    for (const auto& [colour, count] : counts)
        best = qMax(best, contrast(QColor::fromRgb(colour), QColor::fromRgb(background)));
    return best;
}

} // namespace

class TestDarkDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paletteTextContrasts_data();
    void paletteTextContrasts();
    void shownTextContrasts_data();
    void shownTextContrasts();

private:
    QWidget* window(const QString& name) const;

    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<NewAlertDialog> m_newAlert;
};

void TestDarkDesktop::initTestCase()
{
    qputenv("QUORVEL_SERVICE_HOST", "127.0.0.1:9");
    qputenv("QUORVEL_EDITION_HOST", "127.0.0.1:9");
    installProgramStyle();
    QApplication::setPalette(darkPalette());
}

void TestDarkDesktop::init()
{
    database::close();
    QDir(defaultDataFolder()).removeRecursively();
    m_main = std::make_unique<MainWindow>(QStringList{}, false);
    QVERIFY(m_main->startupCompleted());
    m_newAlert = std::make_unique<NewAlertDialog>();
}

void TestDarkDesktop::cleanup()
{
    m_newAlert.reset();
    m_main.reset();
    database::close();
}

QWidget* TestDarkDesktop::window(const QString& name) const
{
    if (name == m_newAlert->objectName())
        return m_newAlert.get();
    if (name == m_main->objectName())
        return m_main.get();
    return m_main->findChild<QWidget*>(name);
}

void TestDarkDesktop::paletteTextContrasts_data()
{
    QTest::addColumn<QString>("window");
    // The search help's table has colours of its own style sheet.
    for (const char* name : {"TForm1", "dlgProxyW", "TForm5", "TForm6", "TdlgUpdates", "TForm7", "TForm9"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every text of the window against what it is drawn on, as its palette
// says: enabled and disabled, selected, placeholders.
void TestDarkDesktop::paletteTextContrasts()
{
    QFETCH(QString, window);
    QWidget* top = this->window(window);
    QVERIFY(top);
    QStringList faults;
    int checked = 0;
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->window() != top || !widget->isVisibleTo(top) || !widget->styleSheet().isEmpty())
            continue;
        for (const Pair& pair : pairsOf(widget)) {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const QPalette& palette = widget->palette();
                const QColor text = palette.color(group, pair.text);
                const QColor ground = pair.ground == QPalette::NoRole ? backdropOf(widget)
                                                                      : palette.color(group, pair.ground);
                const double needed = group == QPalette::Disabled ? kDisabledContrast : kTextContrast;
                ++checked;
                if (contrast(text, ground) < needed)
                    faults << QStringLiteral("%1 %2 (group %3): %4 on %5, %6:1")
                                  .arg(widget->objectName(), QLatin1String(pair.what))
                                  .arg(int(group))
                                  .arg(text.name(), ground.name())
                                  .arg(contrast(text, ground), 0, 'f', 2);
            }
        }
    }
    QVERIFY(checked > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestDarkDesktop::shownTextContrasts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text"); // put into a field first; empty: as it stands
    QTest::newRow("alert name") << "edName"
                                << "Brass lamp";
    QTest::newRow("keywords") << "edKeywords"
                              << "lamp -shade";
    QTest::newRow("name caption") << "lbNameCaption"
                                  << "";
    QTest::newRow("search type caption") << "lbSearchType"
                                         << "";
    QTest::newRow("search type list") << "cbSearchType"
                                      << "";
    QTest::newRow("site list") << "cbCountry"
                               << "";
    QTest::newRow("alert list") << "lvAlerts"
                                << "";
}

// What the screen shows, for the controls the user reads most.
void TestDarkDesktop::shownTextContrasts()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {QStringLiteral("Brass lamp"), QStringLiteral("lamp")});
    m_main->alertsPane()->loadAlertList();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

    QWidget* widget = m_main->findChild<QWidget*>(control);
    QVERIFY(widget);
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        field->setText(text);
    QRect inner = widget->rect().adjusted(4, 4, -4, -4);
    if (qobject_cast<QComboBox*>(widget))
        inner.setWidth(inner.width() * 3 / 5); // the entry, not the arrow
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        inner = view->viewport()->geometry().adjusted(2, 2, -2, -2);
    const double contrast = textContrastIn(widget->grab(inner).toImage());
    QVERIFY2(contrast >= kTextContrast, qPrintable(QStringLiteral("%1:1").arg(contrast, 0, 'f', 2)));
}

QUORVEL_TEST_GUI_MAIN(TestDarkDesktop)
#include "tst_dark_desktop.moc"
