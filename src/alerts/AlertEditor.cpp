/*
 * Builds the form for one alert in code, fills it from a record and reads it back as a record. The
 * constructor makes the controls tab by tab and connects them only afterwards, because the
 * connections need the pointers the tab builders set. Field edits pass through noteEdit, while
 * category choices and filters enable the save button by their own paths. An empty text in
 * m_lbAlertID means that no alert is open, and edits then leave the button alone. The controls
 * themselves hold the values, apart from the filters in m_filters; saving and deleting leave the
 * editor as signals.
 */
#include "alerts/AlertEditor.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertRecord.h"
#include "alerts/AlertRules.h"
#include "alerts/CategoryName.h"
#include "alerts/FiltersDialog.h"
#include "alerts/LinkLabel.h"
#include "alerts/PriceDropOption.h"
#include "ui/EditionSkin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace quorvel {

namespace {

// Makes a widget from the remaining arguments and gives it its object name. The caller passes the
// parent among those arguments, and Qt's parent then deletes the widget; a page made without one
// belongs to the tab widget once addTab takes it.
template <typename Widget, typename... Args>
Widget* named(const char* objectName, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// The order of the entries matters: editedAlert stores the search type, time window and interval
// as list positions, so an entry inserted in the middle would shift the meaning of the values
// after it. The site is stored as text instead. Filling the empty list makes its first entry
// current.
QComboBox* listOf(const char* objectName, const QStringList& entries, QWidget* parent)
{
    auto* list = named<QComboBox>(objectName, parent);
    list->addItems(entries);
    return list;
}

// A banner picture the program carries, at its own size.
QLabel* banner(const char* objectName, const QString& picture, QWidget* parent)
{
    auto* banner = named<QLabel>(objectName, parent);
    const QPixmap pixmap(picture);
    banner->setPixmap(pixmap);
    // A picture that fails to load gives a null pixmap of size 0 x 0, so the label then takes no
    // room instead of leaving a gap.
    banner->setFixedSize(pixmap.size());
    return banner;
}

// Links in square brackets stand out as commands: bold as well as blue.
void makeBold(QWidget* widget)
{
    // font() hands out the widget's present font, so changing a copy keeps its family and size and
    // alters only the weight.
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

const QString kEndingWithin = QStringLiteral("Ending Within");
const QString kStartedWithin = QStringLiteral("Started Within");

} // namespace

// The order counts here: the tab builders run before the connections, and enableFields comes last
// because it touches the tabs and the delete button.
AlertEditor::AlertEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlEditor"));
    setAutoFillBackground(true);

    auto* baseBanner = banner("imgBanner", kBaseBannerPicture, this);
    auto* editionBanner = banner("imgEditionBanner", kEditionBannerPicture, this);
    editionBanner->hide();

    m_edName = named<QLineEdit>("edName", this);
    m_edKeywords = named<QLineEdit>("edKeywords", this);
    auto* nameCaption = named<QLabel>("lbNameCaption", QStringLiteral("Alert Name"), this);
    auto* keywordsCaption = named<QLabel>("lbKeywordsCaption", QStringLiteral("Keyword(s)"), this);
    auto* searchHelp = named<LinkLabel>("lbSearchHelp", QStringLiteral("Search help"), this);
    // The captions carry no "&", so the buddy gives no keyboard shortcut; it ties the caption to
    // its field for screen readers.
    nameCaption->setBuddy(m_edName);
    keywordsCaption->setBuddy(m_edKeywords);

    m_tabs = named<QTabWidget>("pcAlertSettings", this);
    m_tabs->setUsesScrollButtons(false); // every tab in sight; the editor widens for them
    m_tabs->addTab(buildGeneralTab(), QStringLiteral(" General Settings"));
    // The page's pointer is kept so that applySiteRule can look up its tab by page and not by a
    // fixed position, which would break when tabs are reordered.
    m_categoriesTab = buildCategoriesTab();
    m_tabs->addTab(m_categoriesTab, QStringLiteral(" Categories "));
    m_tabs->addTab(buildAutomaticTab(), QStringLiteral(" Automatic Mode "));
    m_tabs->addTab(buildMiscTab(), QStringLiteral(" Misc Options"));
    m_tabs->addTab(buildFiltersTab(), QStringLiteral(" Filters "));

    m_agbDelete = named<QPushButton>("agbDeleteAlert", QStringLiteral("Delete Alert"), this);
    m_agbSave = named<QPushButton>("agbSaveC", QStringLiteral("Save changes"), this);
    m_agbSave->setEnabled(false);

    // These two labels are never shown; they store the open alert's id and name for openAlertId
    // and openAlertName.
    m_lbAlertID = named<QLabel>("lbAlertID", this);
    m_lbAlertname = named<QLabel>("lbAlertname", this);
    m_lbAlertID->hide();
    m_lbAlertname->hide();

    auto* bannerRow = new QHBoxLayout;
    bannerRow->addWidget(baseBanner);
    bannerRow->addWidget(editionBanner);
    bannerRow->addStretch();
    auto* keywordsRow = new QHBoxLayout;
    keywordsRow->setSpacing(8);
    keywordsRow->addWidget(keywordsCaption);
    keywordsRow->addWidget(searchHelp);
    keywordsRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_agbDelete);
    buttonRow->addStretch();
    buttonRow->addWidget(m_agbSave);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bannerRow);
    layout->addSpacing(4);
    layout->addWidget(nameCaption);
    layout->addWidget(m_edName);
    layout->addLayout(keywordsRow);
    layout->addWidget(m_edKeywords);
    // The stretch of 1 gives the tabs the spare height, while the rows above and below keep their
    // own.
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttonRow);

    // textEdited, activated and clicked come from the user's actions and not from setText,
    // setCurrentIndex or setChecked. Filling the form from showAlert or emptying it in reset
    // therefore does not count as an edit. Signals such as textChanged or toggled would break
    // that.
    connect(m_edName, &QLineEdit::textEdited, this, &AlertEditor::noteEdit);
    connect(m_edKeywords, &QLineEdit::textEdited, this, &AlertEditor::noteEdit);
    connect(m_edMinPrice, &QLineEdit::textEdited, this, &AlertEditor::noteEdit);
    connect(m_edMaxPrice, &QLineEdit::textEdited, this, &AlertEditor::noteEdit);
    for (QComboBox* list : {m_cbSearchType, m_cbStartedWithin, m_cbCountry, m_cbTimer})
        connect(list, &QComboBox::activated, this, &AlertEditor::noteEdit);
    for (QCheckBox* box : {m_cbSearchDesc, m_cbPayPal, m_cbMisspellings, m_cbAudio, m_cbPriceDrops})
        connect(box, &QCheckBox::clicked, this, &AlertEditor::noteEdit);
    connect(m_cbAutoMode, &QCheckBox::clicked, this, &AlertEditor::autoModeToggled);
    connect(m_rbNoCategory, &QRadioButton::clicked, this, &AlertEditor::categoryOptionChosen);
    connect(m_rbUseCategory, &QRadioButton::clicked, this, &AlertEditor::categoryOptionChosen);
    // The sound's "Config" link is there exactly while the box is checked.
    connect(m_cbAudio, &QCheckBox::toggled, m_lbConfig, &QWidget::setVisible);

    // These connections pass one signal on as another: the editor reports the click and leaves the
    // work to whoever listens.
    connect(m_agbSave, &QPushButton::clicked, this, &AlertEditor::saveClicked);
    connect(m_agbDelete, &QPushButton::clicked, this, &AlertEditor::deleteClicked);
    connect(searchHelp, &LinkLabel::clicked, this, &AlertEditor::searchHelpClicked);
    connect(m_lbConfig, &LinkLabel::clicked, this, &AlertEditor::soundConfigClicked);
    connect(m_lbSelect, &LinkLabel::clicked, this, &AlertEditor::selectCategoryClicked);
    enableFields(false);
}

// Builds the page without a parent, as the other tab builders do; addTab in the constructor takes
// it over.
QWidget* AlertEditor::buildGeneralTab()
{
    auto* page = named<QWidget>("tsGeneral");
    m_cbSearchType = listOf("cbSearchType", searchTypeTexts(), page);
    m_cbStartedWithin = listOf("cbStartedWithin", timeWindowTexts(), page);
    m_cbCountry = listOf("cbCountry", siteNames(), page);
    m_cbCountry->setCurrentText(kDefaultSite);
    m_lbStartedWithin = named<QLabel>("lbStartedWithin", kEndingWithin, page);

    // The time window's list stands under its label, whose text changes with
    // the search type; the other lists have theirs beside them.
    // Each list is announced with its label.
    auto* searchTypeCaption = named<QLabel>("lbSearchType", QStringLiteral("Search Type"), page);
    auto* countryCaption = named<QLabel>("lbCountry", QStringLiteral("eBay Site"), page);
    searchTypeCaption->setBuddy(m_cbSearchType);
    m_lbStartedWithin->setBuddy(m_cbStartedWithin);
    countryCaption->setBuddy(m_cbCountry);
    auto* grid = new QGridLayout(page);
    grid->addWidget(searchTypeCaption, 0, 0);
    grid->addWidget(m_cbSearchType, 0, 1);
    // The label and its list each span both columns, so a change between the two window texts does
    // not move the column the other lists stand in.
    grid->addWidget(m_lbStartedWithin, 1, 0, 1, 2);
    grid->addWidget(m_cbStartedWithin, 2, 0, 1, 2);
    grid->addWidget(countryCaption, 3, 0);
    grid->addWidget(m_cbCountry, 3, 1);
    grid->setColumnStretch(1, 1);
    // Row 5 is empty and takes the spare height, which keeps the rows in use together at the top.
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* AlertEditor::buildCategoriesTab()
{
    auto* page = named<QWidget>("tsCategories");
    auto* heading = named<QLabel>("lbCategoryHeading", QStringLiteral("Category"), page);
    makeBold(heading);
    m_rbNoCategory = named<QRadioButton>("rbNoCategory", QStringLiteral("Don't search by category"), page);
    m_rbUseCategory = named<QRadioButton>("rbUseCategory", QStringLiteral("Search selected category"), page);
    // One of the two is checked from the start. Radio buttons with the same parent exclude each
    // other, so later code can switch the pair by checking either one.
    m_rbNoCategory->setChecked(true);
    m_lbSelect = named<LinkLabel>("Label6", QStringLiteral("[ Select ]"), page);
    makeBold(m_lbSelect);
    m_lbCategory = named<QLabel>("lbCategory", page);
    m_lbCategory->setTextFormat(Qt::PlainText); // names come from the feed
    // Holds the category id as text beside the visible name: showAlert and setCategory write it,
    // and editedAlert reads it back.
    m_lbCid = named<QLabel>("lbCid", page);
    m_lbCid->hide();
    m_lbCategoryNote = named<QLabel>("lbCategoryNote", QStringLiteral("Categories work for United States ONLY."), page);
    QPalette red = m_lbCategoryNote->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_lbCategoryNote->setPalette(red);
    m_lbCategoryNote->hide();

    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(m_lbSelect);
    selectRow->addWidget(m_lbCategory, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(2);
    layout->addWidget(heading);
    layout->addWidget(m_rbNoCategory);
    layout->addWidget(m_rbUseCategory);
    layout->addLayout(selectRow);
    layout->addWidget(m_lbCategoryNote);
    layout->addStretch();
    // Runs once the radio buttons, the link and the name label all exist, since it uses their
    // pointers.
    applyCategoryOption();
    return page;
}

QWidget* AlertEditor::buildAutomaticTab()
{
    auto* page = named<QWidget>("tsAutoMode");
    m_cbAutoMode = named<QCheckBox>("cbAutoMode", QStringLiteral("Enable automatic mode"), page);
    m_cbTimer = listOf("cbTimer", intervalTexts(), page);
    // Matches the box above, which starts unchecked; showOptionStates keeps the two in step from
    // then on.
    m_cbTimer->setEnabled(false);
    // No label stands beside it; a screen reader still says what it is.
    m_cbTimer->setAccessibleName(QStringLiteral("Check interval"));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_cbAutoMode);
    layout->addWidget(m_cbTimer, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWidget* AlertEditor::buildMiscTab()
{
    auto* page = named<QWidget>("tsMisc");
    m_cbSearchDesc = named<QCheckBox>("cbSearchDesc", QStringLiteral("Search in Description"), page);
    m_cbPayPal = named<QCheckBox>("cbPayPal", QStringLiteral("Listed with PayPal"), page);
    m_cbMisspellings = named<QCheckBox>("cbMisspellings", QStringLiteral("Misspellings"), page);
    m_cbAudio = named<QCheckBox>("cbAudio", QStringLiteral("Play audio alert"), page);
    m_lbConfig = named<LinkLabel>("lbConfig", QStringLiteral("[ Config ]"), page);
    makeBold(m_lbConfig);
    // Its room is kept while hidden, so showing it moves nothing beside it.
    QSizePolicy keepRoom = m_lbConfig->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_lbConfig->setSizePolicy(keepRoom);
    m_lbConfig->hide();
    m_cbPriceDrops = named<QCheckBox>("cbPriceDrops", QStringLiteral("Tell price drops of items seen before"), page);
    m_edMinPrice = named<QLineEdit>("edMinPrice", page);
    m_edMaxPrice = named<QLineEdit>("edMaxPrice", page);

    auto* audioRow = new QHBoxLayout;
    audioRow->addWidget(m_cbAudio);
    audioRow->addWidget(m_lbConfig);
    audioRow->addStretch();
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(0);
    // Five rows in the room of the other tabs' four.
    grid->setContentsMargins(grid->contentsMargins().left(), 2, grid->contentsMargins().right(), 0);
    grid->addWidget(m_cbSearchDesc, 0, 0);
    grid->addWidget(m_cbPayPal, 1, 0);
    grid->addWidget(m_cbMisspellings, 2, 0);
    grid->addLayout(audioRow, 3, 0);
    // Spans both columns because the long text would otherwise widen the first one and push the
    // price fields aside.
    grid->addWidget(m_cbPriceDrops, 4, 0, 1, 2);
    auto* minPriceCaption = named<QLabel>("lbMinPrice", QStringLiteral("Lowest Price"), page);
    auto* maxPriceCaption = named<QLabel>("lbMaxPrice", QStringLiteral("Highest Price"), page);
    minPriceCaption->setBuddy(m_edMinPrice);
    maxPriceCaption->setBuddy(m_edMaxPrice);
    grid->addWidget(minPriceCaption, 0, 1);
    grid->addWidget(m_edMinPrice, 1, 1);
    grid->addWidget(maxPriceCaption, 2, 1);
    grid->addWidget(m_edMaxPrice, 3, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* AlertEditor::buildFiltersTab()
{
    auto* page = named<QWidget>("tsFilters");
    m_lbFiltersSummary = named<QLabel>("lbFiltersSummary", page);
    m_lbFiltersSummary->setTextFormat(Qt::PlainText); // seller names are the user's
    m_lbFiltersSummary->setWordWrap(true);
    m_lbFiltersSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_agbFilters = named<QPushButton>("agbFilters", QStringLiteral("Edit &filters..."), page);
    m_agbFilters->setToolTip(QStringLiteral("Sellers, feedback, item location, condition, shipping, relisted lots "
                                            "and reminders"));
    // There are no filters to edit until showAlert has loaded an alert; reset disables the button
    // again.
    m_agbFilters->setEnabled(false);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_lbFiltersSummary, 1);
    layout->addWidget(m_agbFilters, 0, Qt::AlignLeft);
    connect(m_agbFilters, &QPushButton::clicked, this, &AlertEditor::editFilters);
    // Sets the summary through the same path as a real alert, so the text and m_filters agree from
    // the start.
    showFilters(AlertFilters{});
    return page;
}

// The one place that sets m_filters, so the summary cannot fall behind it. It leaves the save
// button alone, which lets showAlert and reset use it without marking a change.
void AlertEditor::showFilters(const AlertFilters& filters)
{
    m_filters = filters;
    m_lbFiltersSummary->setText(filtersSummary(filters));
}

void AlertEditor::editFilters()
{
    if (openAlertId().isEmpty())
        return;
    // The dialog is modal and lives only for this call. Cancelling skips applyFilters, so
    // m_filters and the save button stay as they were.
    FiltersDialog dialog(this);
    dialog.setFilters(m_filters);
    if (dialog.exec() == QDialog::Accepted)
        applyFilters(dialog.filters());
}

void AlertEditor::applyFilters(const AlertFilters& filters)
{
    // This method is public, so it checks for an open alert itself. Equal filters stop here too:
    // pressing OK without having changed anything does not enable the save button. The comparison
    // has to come before showFilters, which overwrites m_filters.
    if (openAlertId().isEmpty() || filters == m_filters)
        return;
    showFilters(filters);
    m_agbSave->setEnabled(true);
}

void AlertEditor::showAlert(const AlertRecord& alert, const QString& idText)
{
    // noteEdit returns at once while this is set, so a call during loading cannot judge a form
    // that holds half of the old alert and half of the new.
    m_loading = true;
    m_edName->setText(alert.name);
    m_edKeywords->setText(alert.keywords);
    m_cbSearchType->setCurrentIndex(alert.searchType);
    m_cbStartedWithin->setCurrentIndex(alert.timeWindow);
    // The checked button of an exclusive pair cannot be unchecked directly. With useCategory true,
    // this line changes nothing if rbNoCategory is checked, and the next line checks
    // rbUseCategory, which unchecks it. With useCategory false, this line does the whole switch.
    m_rbNoCategory->setChecked(!alert.useCategory);
    m_rbUseCategory->setChecked(alert.useCategory);
    m_lbCid->setText(alert.categoryId);
    m_lbCategory->setText(categoryNameOf(alert.categoryId));
    applyCategoryOption();
    m_cbAutoMode->setChecked(alert.automaticMode);
    m_cbTimer->setCurrentIndex(alert.intervalCode);
    m_cbSearchDesc->setChecked(alert.searchDescriptions);
    m_cbMisspellings->setChecked(alert.includeMisspellings);
    // Unlike clicked, toggled is also sent for changes made in code, so the "Config" link appears
    // or goes here as well.
    m_cbAudio->setChecked(alert.playSound);
    m_cbPayPal->setChecked(alert.paypalOnly);
    // Price drops and filters are not part of the record, so both are looked up by the alert's
    // number.
    m_cbPriceDrops->setChecked(priceDropsOn(idText.toInt()));
    showFilters(loadAlertFilters(idText.toInt()));
    m_agbFilters->setEnabled(true);
    // setCurrentText moves the choice only when the list has an entry with that very text, so the
    // stored site is first turned into a list entry.
    m_cbCountry->setCurrentText(siteEntryFor(alert.site));
    // From here on openAlertId is not empty, and that is what the edit handlers take as the sign
    // of an open alert.
    m_lbAlertID->setText(idText);
    m_lbAlertname->setText(alert.name);
    m_edMinPrice->setText(alert.minPrice);
    m_edMaxPrice->setText(alert.maxPrice);
    // Reads the automatic mode box and the search type, so it has to come after both have been
    // set.
    showOptionStates();
    enableFields(true);
    m_loading = false;
}

void AlertEditor::reset()
{
    // The id goes along with the fields, so later edits find no open alert and cannot enable the
    // save button.
    m_lbAlertname->clear();
    m_lbAlertID->clear();
    m_edName->clear();
    m_edKeywords->clear();
    m_cbSearchType->setCurrentIndex(kAllAuctions);
    m_cbStartedWithin->setCurrentIndex(0);
    // Checking this button unchecks the other one, so rbUseCategory needs no line of its own.
    m_rbNoCategory->setChecked(true);
    m_lbCid->clear();
    m_lbCategory->clear();
    applyCategoryOption();
    m_cbAutoMode->setChecked(false);
    m_cbTimer->setCurrentIndex(0);
    for (QCheckBox* box : {m_cbSearchDesc, m_cbMisspellings, m_cbAudio, m_cbPayPal, m_cbPriceDrops})
        box->setChecked(false);
    m_cbCountry->setCurrentText(kDefaultSite);
    m_edMinPrice->clear();
    m_edMaxPrice->clear();
    showFilters(AlertFilters{});
    m_agbFilters->setEnabled(false);
    showOptionStates();
    enableFields(false);
    markSaved();
}

void AlertEditor::enableFields(bool alertOpen)
{
    // The list's type is spelled out because the pointers are of different classes. Disabling the
    // tabs disables everything on them, yet each control keeps its own setting: an interval list
    // greyed by showOptionStates stays grey when the tabs come back. The save button is left out
    // because its state is the record of unsaved changes.
    for (QWidget* field : std::initializer_list<QWidget*>{m_edName, m_edKeywords, m_tabs, m_agbDelete})
        field->setEnabled(alertOpen);
    // A placeholder shows only in an empty field; reset clears the name first, so the hint is
    // visible then.
    m_edName->setPlaceholderText(alertOpen ? QString() : QStringLiteral("Choose an alert in the list, or add one"));
}

void AlertEditor::focusKeywords()
{
    // A disabled field does not take the focus, so this has an effect only once showAlert has
    // enabled the fields.
    m_edKeywords->setFocus(Qt::OtherFocusReason);
}

// The interval list and the window label follow their options, also when an
// alert is loaded: a checked automatic mode with a greyed interval list would
// leave the user no way to change it.
void AlertEditor::showOptionStates()
{
    m_cbTimer->setEnabled(m_cbAutoMode->isChecked());
    m_lbStartedWithin->setText(m_cbSearchType->currentIndex() == kBuyItNow ? kStartedWithin : kEndingWithin);
}

// Collects the controls as they stand, without checking them; prices stay text as typed. The
// category id is filled in even when rbNoCategory is checked, so the choice survives being
// switched off. Price drops and filters have to be fetched separately, through priceDropsChecked
// and editedFilters.
AlertRecord AlertEditor::editedAlert() const
{
    AlertRecord alert;
    // With no alert open the label is empty and toInt gives 0.
    alert.id = m_lbAlertID->text().toInt();
    alert.name = m_edName->text();
    alert.keywords = m_edKeywords->text();
    alert.searchType = m_cbSearchType->currentIndex();
    alert.timeWindow = m_cbStartedWithin->currentIndex();
    alert.categoryId = m_lbCid->text();
    alert.useCategory = m_rbUseCategory->isChecked();
    alert.automaticMode = m_cbAutoMode->isChecked();
    alert.intervalCode = m_cbTimer->currentIndex();
    alert.searchDescriptions = m_cbSearchDesc->isChecked();
    alert.includeMisspellings = m_cbMisspellings->isChecked();
    alert.paypalOnly = m_cbPayPal->isChecked();
    alert.minPrice = m_edMinPrice->text();
    alert.maxPrice = m_edMaxPrice->text();
    alert.site = m_cbCountry->currentText();
    alert.playSound = m_cbAudio->isChecked();
    return alert;
}

QString AlertEditor::openAlertId() const
{
    return m_lbAlertID->text();
}
// The name the alert was opened under, not the one being typed. If "Lamps" is opened and the field
// changed to "Desk lamps", this still gives "Lamps" while editedAlert gives "Desk lamps";
// setOpenAlertName brings the two together.
QString AlertEditor::openAlertName() const
{
    return m_lbAlertname->text();
}
void AlertEditor::setOpenAlertName(const QString& name)
{
    m_lbAlertname->setText(name);
}
// The choice now on screen, saved or not.
int AlertEditor::searchTypeIndex() const
{
    return m_cbSearchType->currentIndex();
}
int AlertEditor::timeWindowIndex() const
{
    return m_cbStartedWithin->currentIndex();
}
QString AlertEditor::categoryId() const
{
    return m_lbCid->text();
}
bool AlertEditor::hasUnsavedChanges() const
{
    // isEnabled is also false while a parent widget is disabled, so the answer holds only while
    // the editor as a whole is enabled. enableFields keeps to this by disabling single fields.
    return m_agbSave->isEnabled();
}
bool AlertEditor::priceDropsChecked() const
{
    return m_cbPriceDrops->isChecked();
}
void AlertEditor::markSaved()
{
    m_agbSave->setEnabled(false);
}

// The radio buttons stay as they are; the id and the name have to be passed as a pair, since
// nothing here checks that they match.
void AlertEditor::setCategory(const QString& categoryId, const QString& categoryName)
{
    m_lbCid->setText(categoryId);
    m_lbCategory->setText(categoryName);
}

// The site rule and the option states come before the keyword rule, so labels and enabled states
// follow the controls even when the edit is refused below.
void AlertEditor::noteEdit()
{
    if (m_loading || openAlertId().isEmpty())
        return;
    applySiteRule();
    showOptionStates();
    // With misspellings checked, a keyword count of 1 passes and a count of 2 brings up the
    // message. The return then comes before the save button is enabled, so this edit does not
    // enable it.
    if (m_cbMisspellings->isChecked() && keywordCount(m_edKeywords->text()) > 1) {
        showAlertMessage(this, QMessageBox::Critical,
                         QStringLiteral("You can only have one keyword using using mispelling option"));
        return;
    }
    m_agbSave->setEnabled(true);
}

void AlertEditor::autoModeToggled()
{
    // Called here as well because noteEdit returns early when no alert is open. With one open it
    // runs twice, which does no harm, as it only sets states from the controls.
    showOptionStates();
    noteEdit();
}

// Enables the save button directly and not through noteEdit, so a category choice does not bring
// up the keyword message.
void AlertEditor::categoryOptionChosen()
{
    applyCategoryOption();
    // With no alert open there is nothing to save.
    if (!openAlertId().isEmpty())
        m_agbSave->setEnabled(true);
}

// Only greys or restores the link and the name; the chosen category stays stored. Callers have to
// set the radio buttons first.
void AlertEditor::applyCategoryOption()
{
    const bool useCategory = m_rbUseCategory->isChecked();
    m_lbSelect->setEnabled(useCategory);
    m_lbCategory->setEnabled(useCategory);
}

// Compares the list's present text with kDefaultSite, so that text has to be one of the site
// entries exactly as written.
void AlertEditor::applySiteRule()
{
    const bool categoriesWork = m_cbCountry->currentText() == kDefaultSite;
    m_lbCategoryNote->setVisible(!categoriesWork);
    m_tabs->setTabEnabled(m_tabs->indexOf(m_categoriesTab), categoriesWork);
    m_lbSelect->setEnabled(categoriesWork);
}

} // namespace quorvel
