#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace quorvel {

class AlertEditor;
struct AlertRecord;
class AlertList;
class NewAlertDialog;

// The upper half of the main window (pnlTop): on the left the alert list
// (pnlAlertList: lvAlerts, then the button strip pnlButtons with
// "Add new alert" agbAddAlert and "Check selected" agbCheckSelected), on the
// right the alert editor (pnlEditor). It also runs the automatic-mode
// scheduler, Timer1 (first pass 800 ms after it is created, then every 5 s).
//
// The main window
// - calls loadAlertList() once during start-up;
// - connects its "Add new alert" menu item to addNewAlert() and its
//   "Check selected alert" item to checkSelectedAlert();
// - passes the check worker's reports on to showStatus() and finishCheck();
// - calls openAlert() for a click on a notice's link;
// - hands in the check starter (setCheckStarter) and, when it creates the
//   new-alert-name dialog itself, that dialog (setNewAlertDialog);
// - connects resultsReset()/resultsRequested() to the results panel, and
//   searchHelpRequested(), soundConfigRequested(), selectCategoryRequested()
//   to the search help window, the sound picker and the category picker.
//
// Rows of the alert list are always found by content (name or id): their
// order changes whenever a name is set.
class AlertsPane : public QWidget
{
    Q_OBJECT
public:
    // Starts a check of one alert: its name, id and keywords text.
    using CheckStarter = std::function<void(QString name, qint32 id, QString keywords)>;
    // The millisecond tick count; the monotonic tickCount() unless replaced.
    using Clock = std::function<qint64()>;

    explicit AlertsPane(QWidget* parent = nullptr);

    void setCheckStarter(CheckStarter starter);
    void setClock(Clock clock);
    // The dialog "Add new alert" asks for the name with. Without one the pane
    // makes its own when it first needs it.
    void setNewAlertDialog(NewAlertDialog* dialog);

    // Fills the list from the database: every row "Idle", the current tick
    // count as its last check. Timer1 is stopped meanwhile.
    void loadAlertList();
    // Opens the alert with this id (decimal text) in the editor and asks for
    // its results; unsaved changes are replaced. Used by notice links.
    void openAlert(const QString& alertId);

    // A running check's progress text for its alert's row.
    void showStatus(const QString& alertName, qint32 alertId, const QString& text);
    // The end of a check: its row gets the tick count as last check, "Idle",
    // and a fresh schedule; when the alert is open its results are reloaded.
    void finishCheck(const QString& alertName, qint32 alertId);

    // The open alert (empty id: none), as the results header needs it.
    QString openAlertId() const;
    QString openAlertName() const;
    int searchTypeIndex() const;
    int timeWindowIndex() const;
    // The open alert's category id; the category picker writes a chosen one
    // back with setCategory (that does not count as an unsaved change).
    QString categoryId() const;
    void setCategory(const QString& categoryId, const QString& categoryName);

    // True while a scheduler pass walks the rows.
    bool passInProgress() const { return m_passInProgress; }

    // Lets an action's shortcut work while the alert list has the focus (the
    // Delete key of "Delete Alert").
    void addListAction(QAction* action);
    // Rows for alerts an import added to the database, as the list load
    // makes them ("Idle", counted from now).
    void addImportedAlerts(const std::vector<AlertRecord>& alerts);

public slots:
    // Ctrl+S: "Save changes", when the button is enabled.
    void saveChangesCommand();
    // "Delete Alert" from the button, the menu or the list's Delete key:
    // asks first. From the list it deletes only when the highlighted row is
    // the open alert, so the key never deletes an alert the user does not
    // see highlighted.
    void deleteAlertCommand();
    void addNewAlert();
    void checkSelectedAlert();
    void saveOpenAlert();
    void openHighlightedAlert();
    void runSchedulerPass();

signals:
    // The results panel empties itself (resetResults).
    void resultsReset();
    // The results panel shows this alert's results (loadResults): the alert
    // was opened, saved, or its check ended.
    void resultsRequested(const QString& alertId, int searchType, int timeWindow);
    // The alert was opened in the editor (by the user, a notice's link, or
    // as the one that follows a deleted alert); a check's reload is not this.
    void alertOpened(qint32 alertId);
    // The alert and its results were deleted.
    void alertDeleted(qint32 alertId);
    void searchHelpRequested();
    void soundConfigRequested();
    void selectCategoryRequested();

private:
    QWidget* buildListArea();
    NewAlertDialog* newAlertDialog();
    void loadAlertIntoEditor(const QString& alertId);
    // Deletes the open alert and its results, without asking.
    void deleteOpenAlert();
    void requestResults(const QString& alertId);
    // One scheduler step for one row; false when its cells cannot be read.
    bool updateSchedule(QTreeWidgetItem* row);
    void startCheck(const QString& name, qint32 id, const QString& keywords);
    QTreeWidgetItem* reportedRow(const QString& alertName, qint32 alertId) const;

    AlertList* m_list = nullptr;
    AlertEditor* m_editor = nullptr;
    QTimer* m_schedulerTimer = nullptr;
    QPointer<NewAlertDialog> m_newAlertDialog;
    CheckStarter m_checkStarter;
    Clock m_clock;
    bool m_passInProgress = false;
};

} // namespace quorvel
