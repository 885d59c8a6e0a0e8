#include "ui/EditionSkin.h"

#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "net/Endpoints.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace quorvel {

// Off in a build of the base look (QUORVEL_EDITION_SKIN=OFF): every routine
// leaves its window as it is.
constexpr bool kEditionSkinBuilt = QUORVEL_EDITION_SKIN;

namespace {

constexpr int kButtonStripHeight = 36;

// The rest of the edition palette. Muted text (placeholders, disabled texts)
// keeps 3:1 against every background of the skin, and the selection is dark
// enough for white text.
const QColor kButtonFace(0xEF, 0xEF, 0xEF);
const QColor kDisabledBase(0xF2, 0xF2, 0xF2);
const QColor kAlternateBase(0xF5, 0xF5, 0xF5);
const QColor kMutedText(0x6D, 0x6D, 0x6D);
const QColor kSelection(0x0F, 0x4C, 0x9A);
const QColor kLink(0x00, 0x00, 0xFF);
const QColor kVisitedLink(0x55, 0x1A, 0x8B);
const QColor kToolTipBase(0xFF, 0xFF, 0xDC);

QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

// A vertical gradient from `from` at the top to `to` at the bottom.
QString verticalGradient(const QColor& from, const QColor& to)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(css(from), css(to));
}

// One state of the edition button: the upper half runs topFrom -> topTo, the
// lower (mirror) half lowFrom -> lowTo.
struct ButtonState
{
    QString selector;
    QColor topFrom;
    QColor topTo;
    QColor lowFrom;
    QColor lowTo;
    QColor border;
    QColor text;
};

QString buttonRule(const ButtonState& state)
{
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, "
                          "stop:0.5 %3, stop:0.501 %4, stop:1 %5); border: 1px solid %6; color: %7; }\n")
        .arg(state.selector, css(state.topFrom), css(state.topTo), css(state.lowFrom), css(state.lowTo),
             css(state.border), css(state.text));
}

template <typename T = QWidget>
T* control(const QWidget* window, const char* name)
{
    return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

void paintBackground(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A skinned window: the whole edition palette, so no colour of the desktop's
// own palette is left to clash with the backgrounds set here.
void paintWindow(QWidget* window)
{
    if (!window)
        return;
    window->setPalette(editionPalette());
    window->setAutoFillBackground(true);
}

void paintField(QWidget* field)
{
    if (!field)
        return;
    // Base is what edit fields fill with, focused or not; Button is the face
    // of a list that takes no typed text. The rest is the edition's own, set
    // here too: a control inside a style-sheeted tab set is not given its
    // window's palette.
    QPalette palette = editionPalette();
    palette.setColor(QPalette::Base, kFieldColour);
    palette.setColor(QPalette::Button, kFieldColour);
    field->setPalette(palette);
}

void lookButtons(const QWidget* window, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (auto* button = control<QAbstractButton>(window, name))
            applyEditionButtonLook(button);
    }
}

void setLabel(const QWidget* window, const char* name, const QString& text)
{
    if (auto* label = control<QLabel>(window, name))
        label->setText(text);
}

QString tabStyleSheet()
{
    return QStringLiteral("QTabWidget::pane { border: 1px solid %4; background: %1; top: -1px; }\n"
                          "QTabBar { background: %1; }\n"
                          "QTabBar::tab { background: %2; border: 1px solid %4; border-bottom: none;"
                          " border-top-left-radius: 3px; border-top-right-radius: 3px;"
                          " padding: 3px 8px; margin-right: 1px; margin-top: 2px; color: black; }\n"
                          "QTabBar::tab:selected { background: %3; margin-top: 0px; }\n"
                          "QTabBar::tab:disabled { color: %5; }\n")
        .arg(css(kEditionGrey), verticalGradient(kEditionGrey, kLightGrey), verticalGradient(kEditionGrey, kDarkGrey),
             css(kDarkGrey), css(QColor(0x80, 0x80, 0x80)));
}

QString menuStyleSheet()
{
    // The icon column of a drop-down menu is the left border of its entries
    // and separators; the menu has no padding, so the column runs unbroken
    // from top to bottom. A check mark is placed from where the text starts
    // (border and padding, 32 pixels in): 26 back puts it in the column.
    return QStringLiteral("QMenuBar { background: %1; }\n"
                          "QMenuBar::item { background: %1; padding: 3px 8px; color: black; }\n"
                          "QMenuBar::item:selected, QMenuBar::item:pressed { background: %2; }\n"
                          "QMenu { background: white; border: 1px solid %4; padding: 0px; }\n"
                          "QMenu::item { background: white; color: black; padding: 4px 24px 4px 8px;"
                          " border-left: 24px solid %3; }\n"
                          "QMenu::item:selected { background: %5; border-left-color: %5; }\n"
                          "QMenu::item:disabled { color: #808080; }\n"
                          "QMenu::separator { height: 5px; margin: 0px; border-left: 24px solid %3;"
                          " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white,"
                          " stop:0.4 white, stop:0.41 %4, stop:0.59 %4, stop:0.6 white, stop:1 white); }\n"
                          "QMenu::indicator { left: -26px; width: 13px; height: 13px; }\n"
                          "QMenu::icon { left: 6px; }\n")
        .arg(css(kEditionGrey), verticalGradient(kLightGrey, kEditionGrey),
             QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
                 .arg(css(kEditionGrey), css(kLightGrey)),
             css(kDarkGrey), css(kLightGrey));
}

void lookTabs(QTabWidget* tabs)
{
    if (!tabs)
        return;
    tabs->setStyleSheet(tabStyleSheet());
    for (int index = 0; index < tabs->count(); ++index) {
        QWidget* page = tabs->widget(index);
        paintBackground(page, kEditionGrey);
        // Under a style sheet the window's palette does not reach every
        // control of a page: each gets the edition's colours itself, unless
        // it carries colours of its own.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!control->isWindow() && !control->testAttribute(Qt::WA_SetPalette))
                control->setPalette(editionPalette());
        }
    }
}

QString plainCaption(const QAction* action)
{
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text;
}

// Every action of the menu bar and of its menus, however deep.
QList<QAction*> menuActions(const QWidget* holder)
{
    QList<QAction*> all;
    for (QAction* action : holder->actions()) {
        all.append(action);
        if (const QMenu* menu = action->menu())
            all.append(menuActions(menu));
    }
    return all;
}

void editMenus(QMainWindow* window)
{
    auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    if (!bar)
        return;
    bar->setStyleSheet(menuStyleSheet());
    const QStringList hidden = {QStringLiteral("Fetch Categories"), QStringLiteral("Share Tallyhawk"),
                                QStringLiteral("Donate")};
    for (QAction* action : menuActions(bar)) {
        const QString caption = plainCaption(action);
        if (hidden.contains(caption))
            action->setVisible(false);
        else if (caption == QLatin1String("About Tallyhawk"))
            action->setText(QStringLiteral("&About Quorvel Alert"));
    }
}

// The box layout that holds widget, searched from its parent's layout down.
QBoxLayout* boxLayoutHolding(QLayout* layout, const QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout*>(layout);
    for (int index = 0; index < layout->count(); ++index) {
        if (QBoxLayout* inner = boxLayoutHolding(layout->itemAt(index)->layout(), widget))
            return inner;
    }
    return nullptr;
}

void moveButtonStripAboveList(const QWidget* window)
{
    auto* strip = control(window, "pnlButtons");
    if (!strip)
        return;
    strip->setFixedHeight(kButtonStripHeight);
    if (!strip->parentWidget())
        return;
    if (QBoxLayout* layout = boxLayoutHolding(strip->parentWidget()->layout(), strip)) {
        layout->removeWidget(strip);
        layout->insertWidget(0, strip);
    }
}

void showEditionBanner(const QWidget* window)
{
    if (auto* base = control(window, "imgBanner"))
        base->hide();
    if (auto* edition = control<QLabel>(window, "imgEditionBanner")) {
        if (edition->pixmap().isNull())
            edition->setPixmap(QPixmap(kEditionBannerPicture));
        edition->show();
    }
}

// The tab leaves the tab set: a tab that is only hidden is still reached by
// the mouse wheel over the tab bar, by Ctrl+Tab and by screen readers. The
// page stays, hidden, for the editor that fills it.
void hideCategoriesTab(const QWidget* window)
{
    auto* tabs = control<QTabWidget>(window, "pcAlertSettings");
    auto* page = control(window, "tsCategories");
    if (!tabs || !page)
        return;
    const int index = tabs->indexOf(page);
    if (index >= 0)
        tabs->removeTab(index);
    page->hide();
}

} // namespace

QPalette editionPalette()
{
    // Bevels (light, midlight, mid, dark, shadow) follow the button face.
    QPalette palette(kButtonFace, kEditionGrey);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool enabled = group != QPalette::Disabled;
        const QColor text = enabled ? QColor(Qt::black) : kMutedText;
        palette.setColor(group, QPalette::Window, kEditionGrey);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Button, kButtonFace);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Base, enabled ? QColor(Qt::white) : kDisabledBase);
        palette.setColor(group, QPalette::AlternateBase, kAlternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, kMutedText);
        palette.setColor(group, QPalette::Highlight, enabled ? kSelection : kMutedText);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, enabled ? kLink : kMutedText);
        palette.setColor(group, QPalette::LinkVisited, enabled ? kVisitedLink : kMutedText);
        palette.setColor(group, QPalette::ToolTipBase, kToolTipBase);
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
    }
    return palette;
}

QString editionButtonStyleSheet()
{
    const QString type = QStringLiteral("QAbstractButton");
    const QColor black(0, 0, 0);
    const QColor blue(0x00, 0x00, 0xFF);
    const QColor grey(0x80, 0x80, 0x80);
    // Later rules win, so pressed beats checked and disabled beats them all.
    const ButtonState states[] = {
        {type, QColor(0xC0C0C0), QColor(0xF7F7F7), QColor(0xC0C0C0), QColor(0xF7F7F7), black, black},
        {type + QStringLiteral(":hover"), QColor(0xFF5353), QColor(0xFFB7B7), QColor(0xFF5353), QColor(0xFFB7B7), blue,
         black},
        {type + QStringLiteral(":checked"), QColor(0xCAD8F5), QColor(0xA0BDF9), QColor(0x9CB4F5), QColor(0xDCDFFF),
         blue, black},
        {type + QStringLiteral(":pressed"), QColor(0xCAD8F5), QColor(0xA0BDF9), QColor(0x9CB4F5), QColor(0xCAD8F5),
         QColor(0x000080), black},
        {type + QStringLiteral(":disabled"), QColor(0xF2F2F2), QColor(0xF2F2F2), QColor(0xB6B6B6), QColor(0xF2F2F2),
         grey, grey},
    };
    // A floor on the width keeps a one-word button ("OK") from looking cramped.
    QString sheet = QStringLiteral("%1 { border-radius: 3px; padding: 3px 10px; min-height: 16px; min-width: 48px; }\n")
                        .arg(type);
    for (const ButtonState& state : states)
        sheet += buttonRule(state);
    return sheet;
}

void applyEditionButtonLook(QAbstractButton* button)
{
    if (button)
        button->setStyleSheet(editionButtonStyleSheet());
}

void skinMainWindow(QMainWindow* window)
{
    if (!window || !kEditionSkinBuilt)
        return;
    programWide.productTitle = kEditionTitle;
    lookButtons(window, {"agbDeleteAlert", "agbAddAlert", "agbCheckSelected", "agbSaveC"});

    paintWindow(window);
    for (const char* panel : {"pnlTop", "pnlAlertList", "pnlEditor", "pnlButtons", "pnlResults", "pnlResultsHeader"})
        paintBackground(control(window, panel), kEditionGrey);

    lookTabs(control<QTabWidget>(window, "pcAlertSettings"));
    lookTabs(control<QTabWidget>(window, "pcResults"));
    editMenus(window);
    moveButtonStripAboveList(window);
    window->setWindowTitle(kEditionTitle + QStringLiteral(" v") + kProgramVersion);
    hideCategoriesTab(window);
    showEditionBanner(window);

    for (const char* field : {"edName", "edKeywords", "edMinPrice", "edMaxPrice"})
        paintField(control<QLineEdit>(window, field));
    for (const char* list : {"cbSearchType", "cbCountry", "cbStartedWithin", "cbTimer"})
        paintField(control<QComboBox>(window, list));
}

void skinProxyDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    lookButtons(dialog, {"agbClose"});
    paintBackground(control(dialog, "pnlProxy"), kEditionGrey);
}

void skinAboutBox(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    lookButtons(dialog, {"agbOK"});
    setLabel(dialog, "lbProductName", kEditionTitle);
    setLabel(dialog, "lbRights", kEditionRights);
    setLabel(dialog, "lbSupport", QStringLiteral("For support contact ") + kEditionSupportMail);
    setLabel(dialog, "lbLink", endpoints::httpAddress(endpoints::editionHost(), QStringLiteral("/")));
}

void skinNewAlertDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    lookButtons(dialog, {"agbOK"});
}

void skinUpdatesDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    paintBackground(control(dialog, "sbStatus"), kEditionGrey);
    lookButtons(dialog, {"agbCheckNow", "agbDownload", "agbClose"});
}

void skinLinksDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    setLabel(dialog, "lbHeading", QStringLiteral("Quorvel Alert Recommended links"));
}

void skinSearchHelpDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    lookButtons(dialog, {"agbClose"});
}

void skinSoundDialog(QWidget* dialog)
{
    if (!kEditionSkinBuilt)
        return;
    paintWindow(dialog);
    lookButtons(dialog, {"agbPreview", "agbClose"});
}

} // namespace quorvel
