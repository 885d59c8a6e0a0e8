// The edition's windows on a desktop with a dark palette: the skin paints
// fixed light backgrounds, so every text it shows must stay dark enough to
// read on them, in every state. And every window the program can show, in a
// light and a dark palette, measured as drawn.
#include "ColourContrast.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "alerts/NewAlertDialog.h"
#include "app/MainWindow.h"
#include "checking/CheckNotice.h"
#include "notices/NoticeCommands.h"
#include "notices/NoticeWindow.h"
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
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>
#include <map>
#include <optional>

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

// The colour most pixels of a picture have: what its text is drawn on.
QColor commonColour(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb common = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            common = colour;
        }
    }
    return QColor::fromRgb(common);
}

// The strongest ink against the ground: the best contrast of any colour that
// covers a few pixels (a glyph's core, not one stray pixel).
double inkContrast(const QImage& image, const QColor& ground)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    double best = 1.0;
    for (const auto& [colour, count] : counts) {
        if (count >= 3)
            best = qMax(best, contrast(QColor::fromRgb(colour), ground));
    }
    return best;
}

bool styleSheetApplies(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->styleSheet().isEmpty())
            return true;
    }
    return !qApp->styleSheet().isEmpty();
}

// The colours rich text is written in: each piece's own colour, links in the
// palette's link colour, the rest in the widget's text colour.
QList<QColor> markupColours(const QTextDocument& document, const QPalette& palette, QPalette::ColorGroup group,
                            QPalette::ColorRole textRole)
{
    QList<QColor> colours;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextFragment fragment = piece.fragment();
            if (fragment.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                colours << format.foreground().color();
            else
                colours << palette.color(group, format.isAnchor() ? QPalette::Link : textRole);
        }
    }
    return colours;
}

// A text shown in a window: where it is drawn and in which colours (none
// known: a style sheet decides, so only the drawn pixels tell).
struct ShownText
{
    QString what;
    const QWidget* area = nullptr;
    QList<QColor> colours;
};

std::optional<ShownText> shownTextOf(const QWidget* widget)
{
    const QPalette& palette = widget->palette();
    const QPalette::ColorGroup group = !widget->isEnabled()       ? QPalette::Disabled
                                       : widget->isActiveWindow() ? QPalette::Active
                                                                  : QPalette::Inactive;
    const auto colour = [&](QPalette::ColorRole role) { return QList<QColor>{palette.color(group, role)}; };
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().trimmed().isEmpty())
            return std::nullopt;
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich)
            return ShownText{name, label, colour(label->foregroundRole())};
        QTextDocument document;
        document.setHtml(label->text());
        return ShownText{name, label, markupColours(document, palette, group, label->foregroundRole())};
    }
    if (const auto* browser = qobject_cast<const QTextEdit*>(widget)) {
        if (browser->document()->isEmpty())
            return std::nullopt;
        return ShownText{name, browser->viewport(),
                         markupColours(*browser->document(), palette, group, QPalette::Text)};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        const bool caption = qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button);
        return ShownText{name, button, colour(caption ? QPalette::WindowText : QPalette::ButtonText)};
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        if (!field->text().isEmpty())
            return ShownText{name, field, colour(QPalette::Text)};
        if (!field->placeholderText().isEmpty())
            return ShownText{name + QStringLiteral(" placeholder"), field, colour(QPalette::PlaceholderText)};
        return std::nullopt;
    }
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        if (list->currentText().isEmpty())
            return std::nullopt;
        return ShownText{name, list, colour(list->isEditable() ? QPalette::Text : QPalette::ButtonText)};
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        if (!view->model() || view->model()->rowCount() == 0 || qobject_cast<const QHeaderView*>(view))
            return std::nullopt;
        return ShownText{name, view->viewport(), {}};
    }
    if (qobject_cast<const QTabBar*>(widget))
        return ShownText{name, widget, {}};
    return std::nullopt;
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
    void everyWindowReadable_data();
    void everyWindowReadable();
    void everyWindowIsListed();

private:
    QWidget* window(const QString& name) const;
    QWidget* openWindow(const QString& name);

    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<NewAlertDialog> m_newAlert;
    std::unique_ptr<QMessageBox> m_message;
};

// Every top-level window the program shows, by object name; a message box
// stands for all of its boxes.
const QStringList kEveryWindow{
    QStringLiteral("TForm1"),           QStringLiteral("dlgProxyW"),       QStringLiteral("TForm2"),
    QStringLiteral("TForm4"),           QStringLiteral("TForm5"),          QStringLiteral("TForm6"),
    QStringLiteral("TForm7"),           QStringLiteral("TForm8"),          QStringLiteral("TForm9"),
    QStringLiteral("TdlgUpdates"),      QStringLiteral("AdvAlertWindow1"), QStringLiteral("dlgNotifications"),
    QStringLiteral("dlgRecentNotices"), QStringLiteral("messageBox")};

void TestDarkDesktop::initTestCase()
{
    qputenv("QUORVEL_SERVICE_HOST", "127.0.0.1:9");
    qputenv("QUORVEL_EDITION_HOST", "127.0.0.1:9");
    installProgramStyle();
    QApplication::setPalette(darkPalette());
}

void TestDarkDesktop::init()
{
    // Rows of the window test name their palette; the others run dark.
    const bool light = QByteArray(QTest::currentDataTag()).startsWith("light");
    QApplication::setPalette(light ? QApplication::style()->standardPalette() : darkPalette());
    database::close();
    QDir(defaultDataFolder()).removeRecursively();
    m_main = std::make_unique<MainWindow>(QStringList{}, false);
    QVERIFY(m_main->startupCompleted());
    m_newAlert = std::make_unique<NewAlertDialog>();
}

void TestDarkDesktop::cleanup()
{
    m_message.reset();
    m_newAlert.reset();
    m_main.reset();
    database::close();
}

// Opens a window as the program would, with texts in it: the notice window
// and Recent notices hold a notice in the markup's own colours.
QWidget* TestDarkDesktop::openWindow(const QString& name)
{
    NoticeCommands* notices = m_main->noticeCommands();
    if (name == QStringLiteral("AdvAlertWindow1") || name == QStringLiteral("dlgRecentNotices"))
        m_main->showNotice(CheckNotice{QStringLiteral("Brass lamp"), 1,
                                       CheckNotice::ServiceError{QStringLiteral("10"), QStringLiteral("1"),
                                                                 QStringLiteral("The service is resting")}});
    if (name == QStringLiteral("dlgNotifications"))
        notices->showNotificationsDialog();
    if (name == QStringLiteral("dlgRecentNotices"))
        notices->showRecentNotices();
    if (name == QStringLiteral("messageBox")) {
        m_message = std::make_unique<QMessageBox>(
            QMessageBox::Question, QStringLiteral("Quorvel Alert"),
            QStringLiteral("Delete the alert \"Brass lamp\" and all its results?"), QMessageBox::Yes | QMessageBox::No,
            m_main.get());
        m_message->setObjectName(name);
    }
    QWidget* shown = window(name);
    if (shown && !shown->isVisible())
        shown->show();
    return shown;
}

QWidget* TestDarkDesktop::window(const QString& name) const
{
    if (m_message && name == m_message->objectName())
        return m_message.get();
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
    // Open, as a user reads it: the empty editor's fields take no input.
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts"));
    m_main->alertsPane()->openAlert(QString::number(query.integer(QStringLiteral("id"))));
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

void TestDarkDesktop::everyWindowReadable_data()
{
    QTest::addColumn<QString>("window");
    for (const char* palette : {"light", "dark"}) {
        for (const QString& name : kEveryWindow)
            QTest::addRow("%s %s", palette, qPrintable(name)) << name;
    }
}

// Each text of the window against the ground it is drawn on, as the screen
// shows it: the ground from the drawn pixels, the text in the colours the
// palette or the markup gives it (and, where a style sheet decides, in the
// drawn pixels as well).
void TestDarkDesktop::everyWindowReadable()
{
    QFETCH(QString, window);
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {QStringLiteral("Brass lamp"), QStringLiteral("lamp")});
    m_main->alertsPane()->loadAlertList();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QWidget* top = openWindow(window);
    QVERIFY2(top, qPrintable(window));
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QTest::qWait(50);
    const QImage drawn = top->grab().toImage();

    QStringList faults;
    QStringList read;
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->window() != top || !widget->isVisible())
            continue;
        // A disabled control's text need not meet the figure (WCAG exempts
        // inactive controls); the palette test above holds the skin's to 3:1.
        if (!widget->isEnabled())
            continue;
        const std::optional<ShownText> text = shownTextOf(widget);
        if (!text)
            continue;
        QRect area = text->area->visibleRegion().boundingRect();
        area.moveTopLeft(text->area->mapTo(top, area.topLeft()));
        area = area.adjusted(3, 3, -3, -3).intersected(drawn.rect());
        if (area.width() < 4 || area.height() < 4)
            continue;
        const QImage crop = drawn.copy(area);
        const QColor ground = commonColour(crop);
        const double needed = kTextContrast;
        read << text->what;
        if (text->colours.isEmpty() || styleSheetApplies(widget)) {
            const double ink = inkContrast(crop, ground);
            if (ink < needed)
                faults
                    << QStringLiteral("%1: drawn ink on %2, %3:1").arg(text->what, ground.name()).arg(ink, 0, 'f', 2);
            continue;
        }
        for (const QColor& colour : text->colours) {
            if (contrast(colour, ground) < needed)
                faults << QStringLiteral("%1: %2 on %3, %4:1")
                              .arg(text->what, colour.name(), ground.name())
                              .arg(contrast(colour, ground), 0, 'f', 2);
        }
    }
    top->hide();
    QVERIFY2(!read.isEmpty(), qPrintable(window));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The list above holds every window: each one the program has made once its
// lazily made windows are opened.
void TestDarkDesktop::everyWindowIsListed()
{
    for (const QString& name : kEveryWindow)
        QVERIFY2(openWindow(name), qPrintable(name));
    QStringList unlisted;
    const QList<QWidget*> made = m_main->findChildren<QWidget*>() + QApplication::topLevelWidgets();
    for (const QWidget* widget : made) {
        if (!widget->isWindow() || qobject_cast<const QMenu*>(widget) || widget->windowType() == Qt::ToolTip
            || widget->windowType() == Qt::Popup)
            continue;
        if (!kEveryWindow.contains(widget->objectName()))
            unlisted << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                      QLatin1String(widget->metaObject()->className()));
    }
    unlisted.removeDuplicates();
    QVERIFY2(unlisted.isEmpty(), qPrintable(unlisted.join(QStringLiteral(", "))));
}

QUORVEL_TEST_GUI_MAIN(TestDarkDesktop)
#include "tst_dark_desktop.moc"
