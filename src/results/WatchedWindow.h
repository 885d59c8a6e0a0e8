#pragma once

#include "results/ResultsWebPage.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quorvel {

// "Watched auctions": every auction the user watches, soonest ending first,
// with its alert and the last price a check saw. Enter or a double click
// opens the item's page; Delete or "Stop watching" ends the watch. Follows
// changes made anywhere else while it is open.
class WatchedWindow : public QDialog
{
    Q_OBJECT
public:
    explicit WatchedWindow(QWidget* parent = nullptr);

    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    QTreeWidget* list() const { return m_list; }

public slots:
    void refill();
    void openCurrent();
    void stopWatchingCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateButtons();

    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_stop = nullptr;
    UrlOpener m_opener = systemUrlOpener();
};

} // namespace quorvel
