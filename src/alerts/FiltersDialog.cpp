/*
 * Shows an alert's filters in a modal dialog and reads them back as an AlertFilters value. The
 * constructor has four build functions create the controls, connects the boxes that switch other
 * fields on and off, and loads default filters. setFilters spreads a value over the controls;
 * filters() gathers them again and reports the first problem it finds. accept() runs that same
 * check and keeps the dialog open until it passes. A field whose box is not ticked keeps its text
 * on screen but does not enter the result.
 */
#include "alerts/FiltersDialog.h"

#include "alerts/AlertMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace quorvel {

namespace {

// Passes its arguments on to the widget's constructor. Most callers give no parent: the widget
// gets one when its layout belongs to a group box, and is deleted with that parent.
template <typename Widget, typename... Args>
Widget* named(const char* objectName, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// A note under the controls it explains, in the palette's quieter text.
QLabel* note(const char* objectName, const QString& text)
{
    auto* label = named<QLabel>(objectName, text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A field for a two-letter country code that offers the codes with their names.
QLineEdit* countryField(const char* objectName, const QString& accessibleName)
{
    auto* field = named<QLineEdit>(objectName);
    field->setPlaceholderText(QStringLiteral("e.g. GB"));
    field->setAccessibleName(accessibleName);
    // Far longer than a two-letter code because picking a completion puts the whole choice, name
    // included, into the field; filters() reduces the text to a code with countryCodeOf. Matching
    // anywhere in a choice lets part of a country's name find it.
    field->setMaxLength(60);
    auto* completer = new QCompleter(countryChoices(), field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    field->setCompleter(completer);
    return field;
}

QPlainTextEdit* sellerList(const char* objectName, const QString& accessibleName)
{
    auto* list = named<QPlainTextEdit>(objectName);
    list->setTabChangesFocus(true);
    list->setAccessibleName(accessibleName);
    list->setPlaceholderText(QStringLiteral("e.g. Bulk.Deals-247 mega_lots_usa"));
    // Room for three lines of text plus 12 pixels for the frame and margins: a line spacing of 16
    // gives 60.
    list->setFixedHeight(list->fontMetrics().lineSpacing() * 3 + 12);
    return list;
}

// Shared by the box's caption, the list's accessible name and the sellerListOf call in filters(),
// so all three use the same words for a list.
const QString kOnlySellers = QStringLiteral("Only from these sellers");
const QString kNeverSellers = QStringLiteral("Never from these sellers");

} // namespace

FiltersDialog::FiltersDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFilters"));
    setWindowTitle(QStringLiteral("Filters"));
    setModal(true);

    // Made in the order the keyboard walks them.
    auto* layout = new QGridLayout(this);
    layout->addWidget(buildSellers(), 0, 0, 2, 1);
    layout->addWidget(buildLocation(), 0, 1);
    layout->addWidget(buildCondition(), 1, 1);
    layout->addWidget(buildShippingAndRelists(), 2, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FiltersDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FiltersDialog::reject);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // These pointers are set by the build functions, so the connections must come after them. Only
    // boxes that other fields depend on are listed; "Free shipping only" and "Tell relisted lots
    // as new" switch nothing.
    for (QCheckBox* box : {m_onlySellers, m_neverSellers, m_minScore, m_minPercent, m_shipsTo, m_markRelists})
        connect(box, &QCheckBox::toggled, this, &FiltersDialog::showEnabledStates);
    for (QRadioButton* option : {m_anywhere, m_inCountry, m_pickup})
        connect(option, &QRadioButton::toggled, this, &FiltersDialog::showEnabledStates);
    // Gives the controls a consistent state from the start, so the dialog can be shown and read
    // even if setFilters is not called again.
    setFilters(AlertFilters{});
}

QWidget* FiltersDialog::buildSellers()
{
    auto* group = named<QGroupBox>("gbSellers", QStringLiteral("Sellers"));
    m_onlySellers = named<QCheckBox>("cbOnlySellers", kOnlySellers + QLatin1Char(':'));
    m_onlySellersText = sellerList("edOnlySellers", kOnlySellers);
    m_neverSellers = named<QCheckBox>("cbNeverSellers", kNeverSellers + QLatin1Char(':'));
    m_neverSellersText = sellerList("edNeverSellers", kNeverSellers);
    m_minScore = named<QCheckBox>("cbMinScore", QStringLiteral("Feedback score at least"));
    m_minScoreValue = named<QSpinBox>("sbMinScore");
    // A spin box stops at 99 unless told otherwise, so without this range the 100 that setFilters
    // offers would be cut down to 99.
    m_minScoreValue->setRange(0, 10000000);
    m_minScoreValue->setGroupSeparatorShown(true);
    m_minScoreValue->setAccessibleName(QStringLiteral("Lowest feedback score"));
    m_minPercent = named<QCheckBox>("cbMinPercent", QStringLiteral("Positive feedback at least"));
    m_minPercentValue = named<QDoubleSpinBox>("sbMinPercent");
    m_minPercentValue->setRange(0.0, 100.0);
    // The box rounds to this precision, so a percentage of 97.26 given to setFilters is shown and
    // read back as 97.3.
    m_minPercentValue->setDecimals(1);
    m_minPercentValue->setSingleStep(0.5);
    m_minPercentValue->setSuffix(QStringLiteral(" %"));
    m_minPercentValue->setAccessibleName(QStringLiteral("Lowest positive feedback"));

    auto* feedback = new QGridLayout;
    feedback->addWidget(m_minScore, 0, 0);
    feedback->addWidget(m_minScoreValue, 0, 1);
    feedback->addWidget(m_minPercent, 1, 0);
    feedback->addWidget(m_minPercentValue, 1, 1);
    feedback->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_onlySellers);
    layout->addWidget(m_onlySellersText);
    layout->addWidget(m_neverSellers);
    layout->addWidget(m_neverSellersText);
    layout->addWidget(note("lbSellersNote", QStringLiteral("Names or user ids, separated by blanks or line breaks; "
                                                           "letter case does not count; at most 250 in each list.")));
    layout->addSpacing(6);
    layout->addLayout(feedback);
    layout->addWidget(note("lbFeedbackNote", QStringLiteral("A seller with no ratings lately (0.0 %) is not left out "
                                                            "for the percentage.")));
    layout->addStretch();
    return group;
}

QWidget* FiltersDialog::buildLocation()
{
    auto* group = named<QGroupBox>("gbLocation", QStringLiteral("Item location"));
    // The three radio buttons exclude one another because they end up with the same parent, the
    // group box. Moving one into a container of its own would let two be on at once.
    m_anywhere = named<QRadioButton>("rbAnywhere", QStringLiteral("Anywhere"));
    m_inCountry = named<QRadioButton>("rbInCountry", QStringLiteral("Located in"));
    m_itemCountry = countryField("edItemCountry", QStringLiteral("Country the lots lie in"));
    m_pickup = named<QRadioButton>("rbPickup", QStringLiteral("Local pickup within"));
    // A plain text field, so it can hold something that is not a number; filters() has to convert
    // the text and report a failure.
    m_pickupRadius = named<QLineEdit>("edPickupRadius");
    m_pickupRadius->setAccessibleName(QStringLiteral("Pickup radius"));
    m_pickupRadius->setMaxLength(7);
    m_pickupRadius->setFixedWidth(m_pickupRadius->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    m_pickupUnit = named<QComboBox>("cbPickupUnit");
    // The order matters: setFilters and filters() take index 0 as miles and index 1 as kilometres.
    m_pickupUnit->addItems({QStringLiteral("miles"), QStringLiteral("km")});
    m_pickupUnit->setAccessibleName(QStringLiteral("Pickup radius unit"));
    m_pickupPostalCode = named<QLineEdit>("edPickupPostalCode");
    m_pickupPostalCode->setPlaceholderText(QStringLiteral("e.g. 10001"));
    m_pickupPostalCode->setMaxLength(16);
    m_pickupPostalCode->setAccessibleName(QStringLiteral("Pickup postal code"));
    m_pickupCountry = countryField("edPickupCountry", QStringLiteral("Pickup country"));
    auto* ofCaption = named<QLabel>("lbPickupOf", QStringLiteral("of postal code"));
    ofCaption->setBuddy(m_pickupPostalCode);
    auto* inCaption = named<QLabel>("lbPickupIn", QStringLiteral("in"));
    inCaption->setBuddy(m_pickupCountry);

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_anywhere, 0, 0, 1, 4);
    grid->addWidget(m_inCountry, 1, 0);
    grid->addWidget(m_itemCountry, 1, 1, 1, 3);
    grid->addWidget(m_pickup, 2, 0);
    auto* radius = new QHBoxLayout;
    radius->addWidget(m_pickupRadius);
    radius->addWidget(m_pickupUnit);
    radius->addStretch();
    grid->addLayout(radius, 2, 1, 1, 3);
    grid->addWidget(ofCaption, 3, 0, Qt::AlignRight);
    grid->addWidget(m_pickupPostalCode, 3, 1);
    grid->addWidget(inCaption, 3, 2, Qt::AlignRight);
    grid->addWidget(m_pickupCountry, 3, 3);
    grid->addWidget(note("lbPickupNote", QStringLiteral("The marketplace then finds only lots offered for local "
                                                        "pickup, and tells how far each one is.")),
                    4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* FiltersDialog::buildCondition()
{
    auto* group = named<QGroupBox>("gbCondition", QStringLiteral("Condition (none ticked: any)"));
    m_conditions = named<QListWidget>("lwConditions");
    m_conditions->setAccessibleName(QStringLiteral("Conditions"));
    for (const ConditionChoice& choice : conditionChoices()) {
        auto* row = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(choice.name).arg(choice.id), m_conditions);
        // The id travels with the row, so reading the ticks does not depend on the caption. Rows
        // follow the order of conditionChoices(), and setFilters relies on these coming before any
        // it appends.
        row->setData(Qt::UserRole, choice.id);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    // Asks the first row for its height, so the rows must exist by now. Seven rows show without
    // scrolling: a row of 18 pixels gives 130.
    m_conditions->setMinimumHeight(m_conditions->sizeHintForRow(0) * 7 + 4);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_conditions);
    return group;
}

QWidget* FiltersDialog::buildShippingAndRelists()
{
    auto* group = named<QGroupBox>("gbShipping", QStringLiteral("Shipping, relisted lots and reminders"));
    m_freeShipping = named<QCheckBox>("cbFreeShipping", QStringLiteral("Free shipping only"));
    m_shipsTo = named<QCheckBox>("cbShipsTo", QStringLiteral("Ships to"));
    m_shipsToCountry = countryField("edShipsTo", QStringLiteral("Country the lots ship to"));
    m_markRelists = named<QCheckBox>("cbMarkRelists", QStringLiteral("Mark relisted lots"));
    m_markRelists->setToolTip(QStringLiteral("A lot the seller lists again after it did not sell comes back under a "
                                             "new item number; it is shown marked as relisted."));
    m_tellRelists = named<QCheckBox>("cbTellRelists", QStringLiteral("Tell relisted lots as new"));
    m_reminderMinutes = named<QSpinBox>("sbReminderMinutes");
    m_reminderMinutes->setRange(kMinReminderMinutes, kMaxReminderMinutes);
    m_reminderMinutes->setSuffix(QStringLiteral(" minutes"));
    auto* reminderCaption = named<QLabel>("lbReminder", QStringLiteral("Remind of a watched auction"));
    // The spin box has no accessible name of its own; as its buddy, this caption supplies one.
    reminderCaption->setBuddy(m_reminderMinutes);
    auto* reminderAfter = named<QLabel>("lbReminderAfter", QStringLiteral("before it ends"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_freeShipping, 0, 0, 1, 2);
    grid->addWidget(m_shipsTo, 1, 0);
    grid->addWidget(m_shipsToCountry, 1, 1);
    grid->addWidget(m_markRelists, 0, 3);
    grid->addWidget(m_tellRelists, 1, 3);
    auto* reminder = new QHBoxLayout;
    reminder->addWidget(reminderCaption);
    reminder->addWidget(m_reminderMinutes);
    reminder->addWidget(reminderAfter);
    reminder->addStretch();
    grid->addLayout(reminder, 2, 0, 1, 4);
    // Column 2 holds no control in the upper rows; its width is the gap between shipping on the
    // left and relists on the right.
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

// Works out each state afresh from the boxes, so it can run after any toggle and as often as
// needed. Disabling a field leaves its content alone, and ticking the box again brings back what
// was typed.
void FiltersDialog::showEnabledStates()
{
    m_onlySellersText->setEnabled(m_onlySellers->isChecked());
    m_neverSellersText->setEnabled(m_neverSellers->isChecked());
    m_minScoreValue->setEnabled(m_minScore->isChecked());
    m_minPercentValue->setEnabled(m_minPercent->isChecked());
    m_itemCountry->setEnabled(m_inCountry->isChecked());
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_pickupRadius, m_pickupUnit, m_pickupPostalCode, m_pickupCountry})
        field->setEnabled(m_pickup->isChecked());
    m_shipsToCountry->setEnabled(m_shipsTo->isChecked());
    m_tellRelists->setEnabled(m_markRelists->isChecked());
}

void FiltersDialog::setFilters(const AlertFilters& f)
{
    m_onlySellers->setChecked(!f.sellers.isEmpty());
    m_onlySellersText->setPlainText(f.sellers.join(QLatin1Char('\n')));
    m_neverSellers->setChecked(!f.excludedSellers.isEmpty());
    m_neverSellersText->setPlainText(f.excludedSellers.join(QLatin1Char('\n')));
    // A score of 0 stands for no limit: the box is unticked and 100 waits as a suggestion. A score
    // of 500 ticks the box and shows 500. The percentage works alike, with 98.0 as its suggestion.
    m_minScore->setChecked(f.minFeedbackScore > 0);
    m_minScoreValue->setValue(f.minFeedbackScore > 0 ? f.minFeedbackScore : 100);
    m_minPercent->setChecked(f.minPositivePercent.has_value());
    m_minPercentValue->setValue(f.minPositivePercent.value_or(98.0));
    m_anywhere->setChecked(f.itemCountry.isEmpty() && !f.pickup);
    m_inCountry->setChecked(!f.itemCountry.isEmpty());
    m_itemCountry->setText(f.itemCountry);
    // Set after the country button, so it wins if the filters hold both a country and a pickup
    // area, as turning one radio button on turns the others off.
    m_pickup->setChecked(f.pickup.has_value());
    const PickupArea pickup = f.pickup.value_or(PickupArea{QString(), QString(), 25, false});
    m_pickupRadius->setText(QString::number(pickup.radius));
    m_pickupUnit->setCurrentIndex(pickup.kilometres ? 1 : 0);
    m_pickupPostalCode->setText(pickup.postalCode);
    m_pickupCountry->setText(pickup.country);
    // Ids the list does not know (from an older list or a file) stay, ticked
    // and named as unknown, so the filter is never widened without a word.
    for (int i = m_conditions->count() - 1; i >= int(conditionChoices().size()); --i)
        delete m_conditions->takeItem(i);
    for (const int id : f.conditionIds) {
        // Known ids have their rows from buildCondition. Rows appended by an earlier call were
        // removed just above, from the end so that the remaining indexes stay valid, and deleted
        // because takeItem hands over ownership.
        if (!isConditionId(id)) {
            auto* row = new QListWidgetItem(QStringLiteral("Unknown condition (%1)").arg(id), m_conditions);
            row->setData(Qt::UserRole, id);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    // Visits every row, so ticks left from earlier filters are cleared. It also gives the rows
    // just appended their check state, without which they would show no tick box.
    for (int i = 0; i < m_conditions->count(); ++i) {
        QListWidgetItem* row = m_conditions->item(i);
        row->setCheckState(f.conditionIds.contains(row->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    m_freeShipping->setChecked(f.freeShippingOnly);
    m_shipsTo->setChecked(!f.shipsToCountry.isEmpty());
    m_shipsToCountry->setText(f.shipsToCountry);
    m_markRelists->setChecked(f.markRelists);
    m_tellRelists->setChecked(f.tellRelistsAsNew);
    m_reminderMinutes->setValue(f.reminderMinutes);
    // setChecked sends toggled only when the state changes, so boxes that already stood right
    // would not have refreshed their fields.
    showEnabledStates();
}

// Keeps only the first problem: each later test looks at why before writing to it. When *problem
// comes back with text, the returned filters may be incomplete, so use them only when it is empty.
// A null pointer is accepted by callers that do not want the reason.
AlertFilters FiltersDialog::filters(QString* problem) const
{
    QString why;
    AlertFilters f;
    if (m_onlySellers->isChecked())
        f.sellers = sellerListOf(m_onlySellersText->toPlainText(), kOnlySellers, &why);
    // Skipped once the first list has a problem, as sellerListOf writes to the same text and could
    // replace the reason already found.
    if (m_neverSellers->isChecked() && why.isEmpty())
        f.excludedSellers = sellerListOf(m_neverSellersText->toPlainText(), kNeverSellers, &why);
    if (m_minScore->isChecked())
        f.minFeedbackScore = m_minScoreValue->value();
    if (m_minPercent->isChecked())
        f.minPositivePercent = m_minPercentValue->value();
    if (m_inCountry->isChecked()) {
        // An empty code means the text could not be read as a country. The button is on, so that
        // is a problem and not the absence of a filter.
        f.itemCountry = countryCodeOf(m_itemCountry->text());
        if (f.itemCountry.isEmpty() && why.isEmpty())
            why = QStringLiteral("Give the country the lots lie in, as a two-letter code such as US or GB.");
    }
    if (m_pickup->isChecked()) {
        PickupArea area;
        bool whole = false;
        // Text such as "12.5" or an empty field leaves whole false and the radius 0. Limits are
        // not tested at this step; the number goes on to filtersProblem with the rest of the
        // filters.
        area.radius = m_pickupRadius->text().trimmed().toInt(&whole);
        if (!whole && why.isEmpty())
            why = QStringLiteral("The pickup radius is a whole number of %1, from 1 to %2.")
                      .arg(m_pickupUnit->currentText())
                      .arg(kMaxPickupRadius);
        area.kilometres = m_pickupUnit->currentIndex() == 1;
        area.postalCode = m_pickupPostalCode->text().trimmed();
        area.country = countryCodeOf(m_pickupCountry->text());
        if (area.country.isEmpty() && why.isEmpty())
            why = QStringLiteral("Give the country of the pickup postal code, as a two-letter code such as US or GB.");
        f.pickup = area;
    }
    for (int i = 0; i < m_conditions->count(); ++i) {
        if (m_conditions->item(i)->checkState() == Qt::Checked)
            f.conditionIds << m_conditions->item(i)->data(Qt::UserRole).toInt();
    }
    f.freeShippingOnly = m_freeShipping->isChecked();
    if (m_shipsTo->isChecked()) {
        f.shipsToCountry = countryCodeOf(m_shipsToCountry->text());
        if (f.shipsToCountry.isEmpty() && why.isEmpty())
            why = QStringLiteral("Give the country the lots ship to, as a two-letter code such as US or GB.");
    }
    f.markRelists = m_markRelists->isChecked();
    // The second box can stay ticked while it is disabled, so its tick counts only together with
    // marking.
    f.tellRelistsAsNew = f.markRelists && m_tellRelists->isChecked();
    f.reminderMinutes = m_reminderMinutes->value();
    // Looks at the filters as a whole, and only when each field could be read, so a reading error
    // is not hidden by one that follows from it.
    if (why.isEmpty())
        why = filtersProblem(f);
    if (problem)
        *problem = why;
    return f;
}

// Runs on the OK button. filters() is called here for its problem text alone and its result is
// dropped; returning without QDialog::accept leaves the dialog open with the entries as typed.
void FiltersDialog::accept()
{
    QString problem;
    filters(&problem);
    if (!problem.isEmpty()) {
        showAlertMessage(this, QMessageBox::Warning, problem);
        return;
    }
    QDialog::accept();
}

} // namespace quorvel
