/*
 * Shows the watched auctions as rows that carry their alert and item ids, and lets the user open
 * or unwatch the current one. The rows are a snapshot that refill() rebuilds whole, on showing and
 * on each change signal while the window is visible. The actions read the ids back from the
 * current row, so no second list has to be kept in step. Closing only hides the window.
 */
#include "results/WatchedWindow.h"

#include "alerts/AlertRecord.h"
#include "base/Logging.h"
#include "checking/WatchListSignals.h"
#include "checking/WatchedItems.h"
#include "results/ResultsText.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvel {

namespace {

enum Column { kEndsColumn, kItemColumn, kAlertColumn, kPriceColumn };
// Both ids are stored on the item column of a row; the readers must ask that same column, as data
// is kept per column.
constexpr int kAlertRole = Qt::UserRole;
constexpr int kItemRole = Qt::UserRole + 1;

} // namespace

WatchedWindow::WatchedWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWatched"));
    setWindowTitle(QStringLiteral("Watched auctions"));
    resize(640, 360);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("lvWatched"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels(
        {QStringLiteral("Ends"), QStringLiteral("Item"), QStringLiteral("Alert"), QStringLiteral("Last price seen")});
    m_list->header()->setSectionResizeMode(kItemColumn, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    connect(m_list, &QTreeWidget::itemActivated, this, &WatchedWindow::openCurrent);
    // updateButtons uses m_open and m_stop unchecked, so no row may become current before the
    // buttons are made further down.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &WatchedWindow::updateButtons);

    m_empty = new QLabel(QStringLiteral("No auction is watched. Watch one from the menu of a result row; "
                                        "you are reminded before it ends."));
    m_empty->setObjectName(QStringLiteral("lblNoneWatched"));
    m_empty->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_open = buttons->addButton(QStringLiteral("&Open item page"), QDialogButtonBox::ActionRole);
    m_stop = buttons->addButton(QStringLiteral("&Stop watching"), QDialogButtonBox::ActionRole);
    m_open->setObjectName(QStringLiteral("btnOpenWatched"));
    m_stop->setObjectName(QStringLiteral("btnStopWatching"));
    connect(m_open, &QPushButton::clicked, this, &WatchedWindow::openCurrent);
    connect(m_stop, &QPushButton::clicked, this, &WatchedWindow::stopWatchingCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_empty);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    // A hidden window skips the work, because showEvent refills before the list is seen again.
    // With this as the context object the connection ends with the window.
    connect(&WatchListSignals::instance(), &WatchListSignals::changed, this, [this] {
        if (isVisible())
            refill();
    });
}

void WatchedWindow::showEvent(QShowEvent* event)
{
    refill();
    QDialog::showEvent(event);
    m_list->setFocus();
}

void WatchedWindow::keyPressEvent(QKeyEvent* event)
{
    // Without a current row the key goes on to QDialog, like every other key, so that Escape keeps
    // working.
    if (event->key() == Qt::Key_Delete && m_list->currentItem()) {
        stopWatchingCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WatchedWindow::refill()
{
    // clear() loses the current row, so its number is kept and clamped to the new list. With five
    // rows, ending the watch in row 2 selects the row that moves up into its place; ending it in
    // row 4, the last, selects row 3. With no current row the number is -1, which becomes 0.
    const int keptRow = m_list->currentIndex().row();
    m_list->clear();
    // Several auctions can belong to one alert, so each alert is loaded once per refill. An alert
    // that cannot be loaded is remembered with an empty name and not tried again.
    QHash<qint32, QString> alertNames;
    for (const WatchedItem& watched : watchedItems()) {
        auto name = alertNames.constFind(watched.alertId);
        if (name == alertNames.cend()) {
            const std::optional<AlertRecord> alert = loadAlert(watched.alertId);
            name = alertNames.insert(watched.alertId, alert ? alert->name : QString());
        }
        // A price "12.50" with currency "USD" shows as "12.50 USD"; without a price the cell stays
        // blank even if a currency is known.
        const QString price = watched.price.isEmpty()
                                  ? QString()
                                  : watched.price
                                        + (watched.currency.isEmpty() ? QString()
                                                                      : QLatin1Char(' ') + watched.currency);
        auto* row = new QTreeWidgetItem(m_list, {watched.localEndTime, watched.title, *name, price});
        row->setData(kItemColumn, kAlertRole, watched.alertId);
        row->setData(kItemColumn, kItemRole, watched.itemId);
        row->setToolTip(kItemColumn, watched.title);
    }
    const int count = m_list->topLevelItemCount();
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);
    if (count > 0)
        m_list->setCurrentItem(m_list->topLevelItem(std::clamp(keptRow, 0, count - 1)));
    // The item column is left out because it stretches over whatever width these three leave.
    for (const int column : {kEndsColumn, kAlertColumn, kPriceColumn})
        m_list->resizeColumnToContents(column);
    // Called directly so that the buttons are also right when the list has ended up empty.
    updateButtons();
}

void WatchedWindow::openCurrent()
{
    const QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    const QUrl address(itemLink(row->data(kItemColumn, kItemRole).toString()));
    // The opener runs only for an address that passes isWebAddress; a refused address and a failed
    // opener end in the same log entry.
    if (!isWebAddress(address) || !m_opener(address))
        logError(lcResults, QStringLiteral("Cannot open ") + address.toString());
}

void WatchedWindow::stopWatchingCurrent()
{
    // The change signal can refill the list and delete this row, so the pointer must not be used
    // after unwatchItem.
    const QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    // Tells the list, which fills itself again.
    unwatchItem(row->data(kItemColumn, kAlertRole).toInt(), row->data(kItemColumn, kItemRole).toString());
    // The signal handler ignores a hidden window, so its list is brought up to date here.
    if (!isVisible())
        refill();
}

void WatchedWindow::updateButtons()
{
    const bool chosen = m_list->currentItem() != nullptr;
    m_open->setEnabled(chosen);
    m_stop->setEnabled(chosen);
}

} // namespace quorvel
