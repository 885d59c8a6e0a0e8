#include "SkinTestWindow.h"

#include "base/ProgramVersion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kBaseBlue(0xB8, 0xD8, 0xEF);

// The parent owns the widget, so callers never delete it. The name is set before the widget is
// returned, and findChild() matches it exactly.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A plain child widget does not fill its own background, so the palette colour would not show
// without setAutoFillBackground(). The colour is set for the active, inactive and disabled groups
// alike.
QWidget* panel(QWidget* parent, const char* name)
{
    QWidget* widget = named<QWidget>(parent, name);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kBaseBlue);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* widget = named<QPushButton>(parent, name);
    widget->setText(caption);
    return widget;
}

// addTab() moves the page into the tab widget's inner stack, but a recursive findChild() from the
// window still reaches it by name.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption)
{
    QWidget* widget = named<QWidget>(tabs, name);
    tabs->addTab(widget, caption);
    return widget;
}

void buildMenus(QMenuBar* bar)
{
    QMenu* program = bar->addMenu(QStringLiteral("&Program"));
    program->addAction(QStringLiteral("Fetch Categories"));
    program->addAction(QStringLiteral("Configure Proxy"));
    program->addAction(QStringLiteral("Start with &Windows"))->setCheckable(true);
    program->addSeparator();
    program->addAction(QStringLiteral("&Quit"));
    QMenu* alerts = bar->addMenu(QStringLiteral("Search Alerts"));
    alerts->addAction(QStringLiteral("Add new alert"));
    alerts->addSeparator();
    alerts->addAction(QStringLiteral("Check selected alert"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Check for Updates"));
    help->addAction(QStringLiteral("Report a bug"));
    help->addSeparator();
    help->addAction(QStringLiteral("Video Tutorial"));
    help->addAction(QStringLiteral("About &Tallyhawk"));
    // These three sit on the bar itself and open no menu, so visibleEntries() lists them for the
    // empty title and returns nothing when asked for one of them by name.
    bar->addAction(QStringLiteral("Share Tallyhawk"));
    bar->addAction(QStringLiteral("Donate"));
    bar->addAction(QStringLiteral("Recommended Links"));
}

} // namespace

SkinTestWindow::SkinTestWindow()
{
    setWindowTitle(QStringLiteral("Tallyhawk v") + quorvel::kProgramVersion);
    buildMenus(menuBar());

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    QWidget* top = panel(central, "pnlTop");
    auto* topLayout = new QHBoxLayout(top);
    QWidget* list = panel(top, "pnlAlertList");
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addWidget(named<QTreeWidget>(list, "lvAlerts"));
    QWidget* strip = panel(list, "pnlButtons");
    strip->setFixedHeight(31);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->addWidget(button(strip, "agbAddAlert", QStringLiteral("Add new alert")));
    stripLayout->addWidget(button(strip, "agbCheckSelected", QStringLiteral("Check selected")));
    listLayout->addWidget(strip);
    topLayout->addWidget(list);

    QWidget* editor = panel(top, "pnlEditor");
    auto* editorLayout = new QVBoxLayout(editor);
    auto* banner = named<QLabel>(editor, "imgBanner");
    banner->setPixmap(QPixmap(QStringLiteral(":/pictures/banner.png")));
    auto* editionBanner = named<QLabel>(editor, "imgEditionBanner");
    // Hidden explicitly, so showing the window does not bring it up; it appears only once
    // something shows it.
    editionBanner->hide();
    editorLayout->addWidget(banner);
    editorLayout->addWidget(editionBanner);
    editorLayout->addWidget(named<QLineEdit>(editor, "edName"));
    editorLayout->addWidget(named<QLineEdit>(editor, "edKeywords"));
    auto* settings = named<QTabWidget>(editor, "pcAlertSettings");
    auto* general = new QVBoxLayout(page(settings, "tsGeneral", QStringLiteral(" General Settings")));
    // The boxes start as children of the tab widget; adding them to the layout makes them children
    // of the General page.
    for (const char* name : {"cbSearchType", "cbStartedWithin", "cbCountry"})
        general->addWidget(named<QComboBox>(settings, name));
    // This page stays empty: the tab and its name are all that is set up here.
    page(settings, "tsCategories", QStringLiteral(" Categories "));
    auto* automatic = new QVBoxLayout(page(settings, "tsAutomatic", QStringLiteral(" Automatic Mode ")));
    automatic->addWidget(named<QComboBox>(settings, "cbTimer"));
    auto* misc = new QVBoxLayout(page(settings, "tsMisc", QStringLiteral(" Misc Options")));
    misc->addWidget(named<QLineEdit>(settings, "edMinPrice"));
    misc->addWidget(named<QLineEdit>(settings, "edMaxPrice"));
    editorLayout->addWidget(settings);
    // Made without a parent; addLayout() below hands it to the editor's layout. The buttons
    // already belong to the editor.
    auto* editorButtons = new QHBoxLayout;
    editorButtons->addWidget(button(editor, "agbDeleteAlert", QStringLiteral("Delete Alert")));
    QPushButton* save = button(editor, "agbSaveC", QStringLiteral("Save changes"));
    save->setEnabled(false);
    editorButtons->addWidget(save);
    editorLayout->addLayout(editorButtons);
    topLayout->addWidget(editor);
    layout->addWidget(top);

    QWidget* results = panel(central, "pnlResults");
    auto* resultsLayout = new QVBoxLayout(results);
    QWidget* header = panel(results, "pnlResultsHeader");
    header->setFixedHeight(30);
    resultsLayout->addWidget(header);
    auto* resultTabs = named<QTabWidget>(results, "pcResults");
    page(resultTabs, "tsTable", QStringLiteral(" Table View "));
    page(resultTabs, "tsPage", QStringLiteral(" Text + Image View "));
    resultsLayout->addWidget(resultTabs);
    layout->addWidget(results);
    resize(827, 727);
}

// Works on actions, not on what is drawn, so the window need not be shown first. An unknown title
// gives an empty list.
QStringList SkinTestWindow::visibleEntries(const QString& menuTitle) const
{
    const QWidget* holder = menuWidget();
    if (!menuTitle.isEmpty()) {
        holder = nullptr;
        for (QAction* action : menuWidget()->actions()) {
            // Both sides are compared without the mnemonic mark, so "Program" finds "&Program" and
            // a title passed with "&" finds nothing. text() returns a copy, so remove() leaves the
            // caption itself alone. If two menus share a title, the later one is used.
            if (action->menu() && action->text().remove(QLatin1Char('&')) == menuTitle)
                holder = action->menu();
        }
    }
    QStringList entries;
    if (!holder)
        return entries;
    for (const QAction* action : holder->actions()) {
        // As built, "Help" gives "Check for Updates", "Report a bug", "-", "Video Tutorial",
        // "About Tallyhawk".
        if (action->isVisible())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
    }
    return entries;
}

QStringList SkinTestWindow::visibleTabs(const char* tabWidgetName) const
{
    QStringList tabs;
    const auto* widget = findChild<QTabWidget*>(QLatin1String(tabWidgetName));
    // A hidden tab keeps its index and still counts, so each index is tested. With no tab widget
    // of that name the loop ends at once and the list is empty.
    for (int i = 0; widget && i < widget->count(); ++i) {
        if (widget->isTabVisible(i))
            tabs << widget->tabText(i);
    }
    return tabs;
}
