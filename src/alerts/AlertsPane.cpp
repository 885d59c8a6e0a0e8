/*
 * Ties the alert list, the editor, the database and the check scheduler together. Rows are loaded
 * from the database into list cells, which also hold the schedule state as text; opening a row
 * reads the alert afresh by id into the editor, and a save writes the database first and then the
 * row. A timer walks the rows and hands those that are due to the check starter, whose reports
 * come back through showStatus and finishCheck. Results are requested by signal, with the search
 * type and time window taken from the editor, so the editor must show the alert before the request
 * goes out.
 */
#include "alerts/AlertsPane.h"

#include "alerts/AlertDeletion.h"
#include "alerts/AlertEditor.h"
#include "alerts/AlertFilters.h"
#include "alerts/AlertList.h"
#include "alerts/AlertMessages.h"
#include "alerts/AlertRecord.h"
#include "alerts/AlertRules.h"
#include "alerts/NewAlertDialog.h"
#include "alerts/PriceDropOption.h"
#include "alerts/Scheduler.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "platform/TickCount.h"
#include "storage/SqlQuery.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Holds for the first pass, which then switches the timer to the longer interval. The timer stands
// still during a pass, so the 5000 ms run from the end of one pass to the start of the next.
constexpr int kFirstPassDelayMs = 800;
constexpr int kPassIntervalMs = 5000;
constexpr int kButtonStripHeight = 31;
constexpr int kGutter = 4;

const QString kIdle = QStringLiteral("Idle");
const QString kSaveFirst = QStringLiteral("Warning!\nFirst, save the open alert.. click 'Save Changes'");
// Gives a newly inserted alert its id. It relies on addNewAlert having found the name free
// beforehand, as a shared name could yield another alert's row.
const QString kSelectId = QStringLiteral("SELECT id FROM alerts WHERE name=:S0");

// Holds back the list's repainting while a row changes, in every case.
class RepaintPause
{
public:
    // The widget is not owned and must outlive the pause. The destructor enables updates whatever
    // their state was before, so an inner pause that ends also ends an outer one on the same
    // widget.
    explicit RepaintPause(QWidget* widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    ~RepaintPause() { m_widget->setUpdatesEnabled(true); }
    RepaintPause(const RepaintPause&) = delete;
    RepaintPause& operator=(const RepaintPause&) = delete;

private:
    QWidget* m_widget;
};

// The five cells of a row as the list load makes them: keywords, "Idle",
// id, the tick count of the load, interval.
QStringList loadedRowCells(const AlertRecord& alert, const QString& loadedAt)
{
    // The order must match the list's columns after the name, which the callers put in front. The
    // interval cell is "0" for an alert without automatic mode.
    return {alert.keywords, kIdle, QString::number(alert.id), loadedAt,
            QString::number(intervalOf(alert.automaticMode, alert.intervalCode))};
}

QString newAlertNameMessage(NewAlertNameIssue issue)
{
    switch (issue) {
    case NewAlertNameIssue::Wholesale:
        return QStringLiteral("The word wholesale isn't required when creating an alert\n"
                              "Please remove it and try again");
    case NewAlertNameIssue::ListTerm:
        return QStringLiteral("The term -list isn't required when creating an alert\n"
                              "Please remove it and try again");
    case NewAlertNameIssue::TooLong:
        return QStringLiteral("The alert name is too long\nPlease use at most %1 characters and try again")
            .arg(kMaxNameLength);
    case NewAlertNameIssue::StrayCharacter:
        return QStringLiteral("The alert name holds a character that cannot be shown (a control character or a "
                              "direction mark)\nPlease remove it and try again");
    // These two have no message: addNewAlert leaves silently on Blank and goes on with None.
    case NewAlertNameIssue::None:
    case NewAlertNameIssue::Blank:
        break;
    }
    return {};
}

} // namespace

// The scheduler starts running here, before the list is loaded; a pass over an empty list does no
// more than switch the interval. The check starter should be set before the first pass that finds
// a row due, as startCheck can otherwise just log an error.
AlertsPane::AlertsPane(QWidget* parent) : QWidget(parent), m_clock(&tickCount)
{
    setObjectName(QStringLiteral("pnlTop"));
    // The list first: Tab then runs from the list and its buttons on to the
    // editor, as the eye reads the window.
    QWidget* listArea = buildListArea();
    m_editor = new AlertEditor(this);
    // The pane takes the focus into the list, where the keyboard starts.
    setFocusProxy(m_list);

    // The same gutter as the results below, so the edges line up.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kGutter, 0, kGutter, kGutter);
    layout->setSpacing(6);
    // The stretch factor gives extra width to the list rather than to the editor.
    layout->addWidget(listArea, 1);
    layout->addWidget(m_editor);

    connect(m_editor, &AlertEditor::saveClicked, this, &AlertsPane::saveOpenAlert);
    connect(m_editor, &AlertEditor::deleteClicked, this, &AlertsPane::deleteAlertCommand);
    connect(m_editor, &AlertEditor::searchHelpClicked, this, &AlertsPane::searchHelpRequested);
    connect(m_editor, &AlertEditor::soundConfigClicked, this, &AlertsPane::soundConfigRequested);
    connect(m_editor, &AlertEditor::selectCategoryClicked, this, &AlertsPane::selectCategoryRequested);
    // The slot takes no arguments and reads the selection itself, so a click and a key choice run
    // the same code.
    connect(m_list, &QTreeWidget::itemClicked, this, &AlertsPane::openHighlightedAlert);
    connect(m_list, &AlertList::rowChosenByKey, this, &AlertsPane::openHighlightedAlert);

    m_schedulerTimer = new QTimer(this);
    m_schedulerTimer->setObjectName(QStringLiteral("Timer1"));
    m_schedulerTimer->setInterval(kFirstPassDelayMs);
    connect(m_schedulerTimer, &QTimer::timeout, this, &AlertsPane::runSchedulerPass);
    m_schedulerTimer->start();
}

// Also sets m_list, which the constructor needs for the focus proxy and the connections; it must
// run before them.
QWidget* AlertsPane::buildListArea()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pnlAlertList"));
    area->setAutoFillBackground(true);
    m_list = new AlertList(area);

    auto* strip = new QWidget(area);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    strip->setAutoFillBackground(true);
    strip->setFixedHeight(kButtonStripHeight);
    auto* add = new QPushButton(QStringLiteral("Add new alert"), strip);
    add->setObjectName(QStringLiteral("agbAddAlert"));
    auto* check = new QPushButton(QStringLiteral("Check selected"), strip);
    check->setObjectName(QStringLiteral("agbCheckSelected"));
    connect(add, &QPushButton::clicked, this, &AlertsPane::addNewAlert);
    connect(check, &QPushButton::clicked, this, &AlertsPane::checkSelectedAlert);

    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 3, 0, 3);
    stripLayout->addWidget(add);
    stripLayout->addWidget(check);
    stripLayout->addStretch();

    // The edition skin moves the strip above the list: index 0 of this layout.
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(strip);
    return area;
}

void AlertsPane::setCheckStarter(CheckStarter starter)
{
    m_checkStarter = std::move(starter);
}
// The clock must be callable, since it is called without a test. Rows already in the list keep
// ticks of the former clock, so a replacement belongs before the list is loaded.
void AlertsPane::setClock(Clock clock)
{
    m_clock = std::move(clock);
}
// The pane takes no ownership. The guarded pointer turns null when the dialog is destroyed
// elsewhere, and newAlertDialog then makes a new one.
void AlertsPane::setNewAlertDialog(NewAlertDialog* dialog)
{
    m_newAlertDialog = dialog;
}

NewAlertDialog* AlertsPane::newAlertDialog()
{
    if (!m_newAlertDialog)
        m_newAlertDialog = new NewAlertDialog(this);
    return m_newAlertDialog;
}

QString AlertsPane::openAlertId() const
{
    return m_editor->openAlertId();
}
QString AlertsPane::openAlertName() const
{
    return m_editor->openAlertName();
}
int AlertsPane::searchTypeIndex() const
{
    return m_editor->searchTypeIndex();
}
int AlertsPane::timeWindowIndex() const
{
    return m_editor->timeWindowIndex();
}
QString AlertsPane::categoryId() const
{
    return m_editor->categoryId();
}

void AlertsPane::setCategory(const QString& categoryId, const QString& categoryName)
{
    m_editor->setCategory(categoryId, categoryName);
}

void AlertsPane::loadAlertList()
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    // No pass may start while the rows are being replaced; both ways out start the timer again.
    m_schedulerTimer->stop();
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name ASC"));
    // A failed read leaves the rows already in the list as they are.
    if (query.failed()) {
        // An empty list would look like alerts lost without a word.
        m_schedulerTimer->start();
        showAlertMessage(this, QMessageBox::Critical,
                         QStringLiteral("Error!\nThe alert list could not be read from the database:\n")
                             + query.errorText());
        return;
    }
    // One tick count serves all rows, so they count their intervals from the same moment.
    const QString loadedAt = QString::number(m_clock());
    QList<QStringList> rows;
    for (; !query.eof(); query.next()) {
        const AlertRecord alert = alertFromRow(query);
        rows.append(QStringList{alert.name} + loadedRowCells(alert, loadedAt));
    }
    m_list->replaceRows(rows);
    m_schedulerTimer->start();
}

void AlertsPane::openHighlightedAlert()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // When the user keeps the changes, the editor stays on its alert while the highlight may
    // already be on another row. deleteAlertCommand allows for that difference.
    if (m_editor->hasUnsavedChanges() && !warnWithDiscard(this, kSaveFirst))
        return;
    loadAlertIntoEditor(selected.first()->text(kIdColumn));
}

void AlertsPane::openAlert(const QString& alertId)
{
    loadAlertIntoEditor(alertId);
}

void AlertsPane::loadAlertIntoEditor(const QString& alertId)
{
    // The record comes from the database, not from the row, so the editor shows what is stored
    // even where the cells are older.
    const std::optional<AlertRecord> alert = loadAlert(alertId.toInt());
    if (!alert) {
        showAlertMessage(this, QMessageBox::Critical, QStringLiteral("Error!\nUnable to locate that alert, try again"));
    } else {
        // The order matters: old results go first, then the editor is filled, and the request
        // after that reads its search type and time window.
        emit resultsReset();
        m_editor->showAlert(*alert, alertId);
        // The highlight follows an alert opened by add, delete or a notice.
        if (QTreeWidgetItem* row = m_list->rowById(alertId))
            m_list->setCurrentItem(row);
        requestResults(alertId);
        emit alertOpened(alertId.toInt());
    }
    // Comes after the fields are filled, so that whatever this marks as changed is cleared.
    m_editor->markSaved();
}

void AlertsPane::requestResults(const QString& alertId)
{
    // Sends the editor's present values; call it when the editor already shows this alert.
    emit resultsRequested(alertId, m_editor->searchTypeIndex(), m_editor->timeWindowIndex());
}

void AlertsPane::addNewAlert()
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    if (m_editor->hasUnsavedChanges()) {
        if (!warnWithDiscard(this, kSaveFirst))
            return;
        // The changes go; the alert shows what is stored while the name is asked.
        loadAlertIntoEditor(m_editor->openAlertId());
    }
    const QString typed = newAlertDialog()->askName();
    // The rules see the text as typed; a cancelled dialog arrives here as Blank and ends without a
    // message.
    const NewAlertNameIssue issue = checkNewAlertName(typed);
    if (issue == NewAlertNameIssue::Blank)
        return;
    if (issue != NewAlertNameIssue::None) {
        showAlertMessage(this, QMessageBox::Warning, newAlertNameMessage(issue));
        return;
    }

    const QString name = typed.trimmed();
    // Compares by case-folded key, so "éa" is refused when "Éa" exists, even though the database
    // would tell them apart.
    if (alertNameTaken(name)) {
        showAlertMessage(
            this, QMessageBox::Critical,
            QStringLiteral("There is an alert with this name already\nPlease try again with another name"));
        return;
    }
    SqlQuery query;
    // Stores just the name; the other columns keep the table's defaults until the first save.
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {name});
    // Success is judged by finding the row again, which also yields the id for the list and the
    // editor.
    sqlSelect(query, kSelectId, {name});
    if (query.eof()) {
        // The insert was refused: no row without an id.
        showAlertMessage(this, QMessageBox::Critical, QStringLiteral("Error!\nUnable to add that alert, try again"));
        return;
    }
    const QString id = QString::number(query.integer(QStringLiteral("id")));
    // The row must exist before the alert is opened, or there is nothing to highlight. Its
    // keywords and interval cells stay empty until a save or a list load fills them.
    m_list->addRow(name, {QString(), QString(), id, QStringLiteral("0"), QString()});
    loadAlertIntoEditor(id);
    // A new alert has a name and wants its keywords next.
    m_editor->focusKeywords();
}

void AlertsPane::saveOpenAlert()
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    const QString id = m_editor->openAlertId();
    // With no alert open there is nothing to write; edits in the empty editor just lose their
    // unsaved mark.
    if (id.isEmpty()) {
        m_editor->markSaved();
        return;
    }
    const AlertRecord alert = m_editor->editedAlert();
    QString refusal = saveRefusal(alert);
    // Filters that cannot be used save nothing: never a wider alert than asked.
    if (refusal.isEmpty())
        refusal = filtersProblem(m_editor->editedFilters());
    // Returns before anything is written and before markSaved, so the edits stay in the editor,
    // still marked as unsaved.
    if (!refusal.isEmpty()) {
        showAlertMessage(this, QMessageBox::Critical, refusal);
        return;
    }

    // Statement logging is on for this one UPDATE. It ends up off whatever it was before.
    programWide.logStatements = true;
    SqlQuery query;
    // Values are bound by position, so the list must follow :S0 to :S15, with the id last. Mind
    // the similar columns: Eautomatic takes the on/off switch and automatic the interval code.
    sqlExec(query,
            QStringLiteral("UPDATE alerts SET name=:S0, keywords=:S1, searchtype=:S2, startedwithin=:S3, "
                           "category=:S4, usecategory=:S5, Eautomatic=:S6, automatic=:S7, searchdesc=:S8, "
                           "misspellings=:S9, listedpaypal=:S10, minPrice=:S11, maxPrice=:S12, country=:S13, "
                           "audio=:S14 WHERE id=:S15"),
            {alert.name, alert.keywords, alert.searchType, alert.timeWindow, alert.categoryId, alert.useCategory,
             alert.automaticMode, alert.intervalCode, alert.searchDescriptions, alert.includeMisspellings,
             alert.paypalOnly, alert.minPrice, alert.maxPrice, alert.site, alert.playSound, alert.id});
    programWide.logStatements = false;
    // Price drops and filters have no column in the UPDATE above, so they need writes of their own
    // under the same id.
    setPriceDropsOn(alert.id, m_editor->priceDropsChecked());
    saveAlertFilters(alert.id, m_editor->editedFilters());
    m_editor->markSaved();

    // A pass walks the same rows; reschedule this one only after it.
    while (m_passInProgress)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The open alert's own row, by id: names need not be unique.
    QTreeWidgetItem* row = m_list->rowById(id);
    if (!row)
        return;
    // The interval cell must be written before updateSchedule, which reads it, so that a changed
    // interval takes effect now and not at the next pass.
    row->setText(kKeywordsColumn, alert.keywords);
    row->setText(kIntervalColumn, QString::number(intervalOf(alert.automaticMode, alert.intervalCode)));
    updateSchedule(row);
    // Setting the name can move the row, so it comes after the other cells are done.
    m_list->setRowName(row, alert.name);
    m_editor->setOpenAlertName(alert.name);
    // The search type or time window may have changed, and the results depend on both.
    requestResults(id);
}

void AlertsPane::deleteOpenAlert()
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    // A copy, because the id is still needed after the editor is reset.
    const QString id = m_editor->openAlertId();
    if (id.isEmpty())
        return;
    // The stored alert goes first; if that fails, the editor, the row and the results stay
    // untouched.
    if (!deleteAlert(id.toInt())) {
        showAlertMessage(this, QMessageBox::Critical, QStringLiteral("Error!\nUnable to delete that alert, try again"));
        return;
    }
    emit resultsReset();
    emit alertDeleted(id.toInt());

    // No other alert is opened under the button just pressed: the editor
    // stays empty and the keyboard goes to the list, on the row that took
    // the deleted one's place, which a click or Enter opens.
    m_editor->reset();
    m_list->setFocus();
    // The deleted alert's own row, by id: names need not be unique.
    QTreeWidgetItem* row = m_list->rowById(id);
    if (!row)
        return;
    // The place must be read before the delete, which takes the item out of the tree by itself.
    const int place = m_list->indexOfTopLevelItem(row);
    delete row;
    // With five rows, deleting place 1 highlights the row that moved up to 1; deleting the last,
    // place 4, gives min(4, 3) = 3, the new last row. The row is highlighted but not opened.
    if (m_list->rowCount() > 0)
        m_list->setCurrentItem(m_list->row(qMin(place, m_list->rowCount() - 1)));
}

void AlertsPane::saveChangesCommand()
{
    if (m_editor->hasUnsavedChanges())
        saveOpenAlert();
}

void AlertsPane::deleteAlertCommand()
{
    if (m_editor->openAlertId().isEmpty())
        return;
    // With the list focused, the highlight may be on another row than the open alert, for example
    // after the user chose to keep unsaved changes; then nothing is deleted.
    if (m_list->hasFocus()) {
        const QTreeWidgetItem* highlighted = m_list->currentItem();
        if (!highlighted || highlighted->text(kIdColumn) != m_editor->openAlertId())
            return;
    }
    // One key press must not take an alert and all its results: asked first,
    // "No" the default.
    const QString question = QStringLiteral("Delete the alert \"%1\" and all its results?")
                                 .arg(m_editor->openAlertName());
    // Anything but Yes, closing the box included, keeps the alert.
    if (askAlertQuestion(this, question) != QMessageBox::Yes)
        return;
    deleteOpenAlert();
}

void AlertsPane::addListAction(QAction* action)
{
    m_list->addAction(action);
}

void AlertsPane::addImportedAlerts(const std::vector<AlertRecord>& alerts)
{
    // The records must already carry their database ids, because the rows are later found by them.
    const QString addedAt = QString::number(m_clock());
    QList<QStringList> rows;
    rows.reserve(qsizetype(alerts.size()));
    for (const AlertRecord& alert : alerts)
        rows.append(QStringList{alert.name} + loadedRowCells(alert, addedAt));
    m_list->addRows(rows);
}

void AlertsPane::checkSelectedAlert()
{
    // Works on the open alert, not on the highlighted row, and takes name and keywords from the
    // row's cells, so unsaved edits play no part. The keywords go out as they stand, without the
    // keywordsForAutomaticCheck step of a scheduled check.
    const QString id = m_editor->openAlertId();
    if (id.isEmpty())
        return;
    const QTreeWidgetItem* row = m_list->rowById(id);
    if (!row)
        return;
    startCheck(row->text(kNameColumn), id.toInt(), row->text(kKeywordsColumn));
}

void AlertsPane::runSchedulerPass()
{
    // Stopped so that no second pass can begin by timer if starting a check lets events run; it is
    // restarted once the walk is over.
    m_schedulerTimer->stop();
    m_schedulerTimer->setInterval(kPassIntervalMs);
    // saveOpenAlert waits for this flag before it touches a row.
    m_passInProgress = true;
    // The row count is read afresh at each step, so the walk stays within the list if rows go away
    // meanwhile.
    for (int i = 0; i < m_list->rowCount(); ++i) {
        if (!updateSchedule(m_list->row(i)))
            break; // the rows after it wait for the next pass
    }
    m_passInProgress = false;
    m_schedulerTimer->start();
}

// Used by the timer pass for each row it reaches, and by a save and the end of a check for one
// row; those two ignore the result.
bool AlertsPane::updateSchedule(QTreeWidgetItem* row)
{
    RepaintPause pause(m_list);
    // The qualifier is needed: the member of the same name hides the free function. That function
    // gets cell texts and the time and returns a decision, which is carried out here.
    const ScheduleStep step = quorvel::updateSchedule(
        {row->text(kStatusColumn), row->text(kLastCheckColumn), row->text(kIntervalColumn)}, m_clock());
    switch (step.kind) {
    case ScheduleStep::LeaveAlone:
        break;
    case ScheduleStep::SetStatus:
        row->setText(kStatusColumn, step.status);
        break;
    // No status is written here; progress texts arrive through showStatus.
    case ScheduleStep::StartCheck:
        startCheck(row->text(kNameColumn), row->text(kIdColumn).toInt(),
                   keywordsForAutomaticCheck(row->text(kKeywordsColumn)));
        break;
    case ScheduleStep::Fail:
        logError(lcAlerts, QStringLiteral("Unreadable schedule cells for alert ") + row->text(kNameColumn));
        return false;
    }
    return true;
}

// Without a starter the row is left unchanged and the failure goes to the log.
void AlertsPane::startCheck(const QString& name, qint32 id, const QString& keywords)
{
    if (m_checkStarter)
        m_checkStarter(name, id, keywords);
    else
        logError(lcAlerts, QStringLiteral("No check starter for alert ") + name);
}

QTreeWidgetItem* AlertsPane::reportedRow(const QString& alertName, qint32 alertId) const
{
    // By name as always, checked against the id; an alert renamed while its
    // check ran is still found by its id.
    const QString id = QString::number(alertId);
    // Say alert 7 was renamed from "Lamps" during its check and alert 9 now bears that name: the
    // row found by name has id 9, is passed over, and the search by id finds 7.
    QTreeWidgetItem* row = m_list->rowByName(alertName);
    if (row && row->text(kIdColumn) == id)
        return row;
    return m_list->rowById(id);
}

void AlertsPane::showStatus(const QString& alertName, qint32 alertId, const QString& text)
{
    // A report for an alert deleted in the meantime finds no row and is dropped.
    if (QTreeWidgetItem* row = reportedRow(alertName, alertId))
        row->setText(kStatusColumn, text);
}

void AlertsPane::finishCheck(const QString& alertName, qint32 alertId)
{
    QTreeWidgetItem* row = reportedRow(alertName, alertId);
    if (!row)
        return;
    // The last check is the time the check ended, not when it began. It and the status must be set
    // before updateSchedule, which reads both cells.
    row->setText(kLastCheckColumn, QString::number(m_clock()));
    row->setText(kStatusColumn, kIdle);
    updateSchedule(row);
    const QString openId = m_editor->openAlertId();
    // Results on screen are reloaded just for the open alert; a check of another one leaves them
    // alone.
    if (!openId.isEmpty() && openId == QString::number(alertId)) {
        emit resultsReset();
        requestResults(openId);
    }
}

} // namespace quorvel
