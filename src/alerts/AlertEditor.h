#pragma once

#include "alerts/AlertFilters.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quorvel {

struct AlertRecord;
class LinkLabel;

// The alert editor (pnlEditor): one alert's fields, the four settings tabs,
// "Delete Alert" and "Save changes". "Save changes" is the editor's only
// record of unsaved changes: enabled exactly while the controls differ from
// the database. The hidden labels lbAlertID and lbAlertname name the open
// alert; lbCid holds its category id.
//
// Object names: banners imgBanner (shown) and imgEditionBanner (hidden);
// edName, edKeywords, the link lbSearchHelp; the tabs pcAlertSettings with
// the pages tsGeneral (cbSearchType, lbStartedWithin, cbStartedWithin,
// cbCountry), tsCategories (rbNoCategory, rbUseCategory, the link Label6
// "[ Select ]", lbCategory, lbCid, the red note lbCategoryNote), tsAutoMode
// (cbAutoMode, cbTimer) and tsMisc (cbSearchDesc, cbPayPal, cbMisspellings,
// cbAudio, the link lbConfig, edMinPrice, edMaxPrice) and tsFilters (the
// summary lbFiltersSummary, the button agbFilters); the buttons
// agbDeleteAlert and agbSaveC; the hidden labels lbAlertID and lbAlertname.
class AlertEditor : public QWidget
{
    Q_OBJECT
public:
    explicit AlertEditor(QWidget* parent = nullptr);

    // Puts an alert into the controls. The change rules do not run, so the
    // time-window label, the site note and the enabled states keep theirs.
    void showAlert(const AlertRecord& alert, const QString& idText);
    // Empties the editor: no open alert, every control at its first value.
    void reset();
    // The alert as the controls hold it, ready to be saved.
    AlertRecord editedAlert() const;

    QString openAlertId() const;
    QString openAlertName() const;
    void setOpenAlertName(const QString& name);
    int searchTypeIndex() const;
    int timeWindowIndex() const;

    QString categoryId() const;
    // Written by the category picker; does not count as a change.
    void setCategory(const QString& categoryId, const QString& categoryName);

    // The keyboard goes to the keywords field (a new alert's next step).
    void focusKeywords();

    bool hasUnsavedChanges() const;
    // "Tell price drops": kept beside the alert's record, not in it.
    bool priceDropsChecked() const;
    // The filters as edited: kept beside the alert's record as well.
    const AlertFilters& editedFilters() const { return m_filters; }
    // Opens "Filters"; a change is a change of the alert.
    void editFilters();
    // Takes these filters as edited, as the dialog's OK does.
    void applyFilters(const AlertFilters& filters);
    void markSaved();

public slots:
    // Runs whenever the user changes a field.
    void noteEdit();
    // "Enable automatic mode": the interval list follows the box.
    void autoModeToggled();
    // Either category option: "[ Select ]" and the category name follow it.
    void categoryOptionChosen();

signals:
    void saveClicked();
    void deleteClicked();
    void searchHelpClicked();
    void soundConfigClicked();
    void selectCategoryClicked();

private:
    QWidget* buildGeneralTab();
    QWidget* buildCategoriesTab();
    QWidget* buildAutomaticTab();
    QWidget* buildMiscTab();
    QWidget* buildFiltersTab();
    void showFilters(const AlertFilters& filters);
    void applyCategoryOption();
    void showOptionStates();
    void applySiteRule();
    // The fields take input only while an alert is open: typing into an
    // empty editor would go nowhere.
    void enableFields(bool alertOpen);

    bool m_loading = false; // set while showAlert fills the controls

    QLineEdit* m_edName = nullptr;
    QLineEdit* m_edKeywords = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_categoriesTab = nullptr;
    QComboBox* m_cbSearchType = nullptr;
    QLabel* m_lbStartedWithin = nullptr;
    QComboBox* m_cbStartedWithin = nullptr;
    QComboBox* m_cbCountry = nullptr;
    QRadioButton* m_rbNoCategory = nullptr;
    QRadioButton* m_rbUseCategory = nullptr;
    LinkLabel* m_lbSelect = nullptr;
    QLabel* m_lbCategory = nullptr;
    QLabel* m_lbCategoryNote = nullptr;
    QCheckBox* m_cbAutoMode = nullptr;
    QComboBox* m_cbTimer = nullptr;
    QCheckBox* m_cbSearchDesc = nullptr;
    QCheckBox* m_cbPayPal = nullptr;
    QCheckBox* m_cbMisspellings = nullptr;
    QCheckBox* m_cbAudio = nullptr;
    QCheckBox* m_cbPriceDrops = nullptr;
    LinkLabel* m_lbConfig = nullptr;
    QLineEdit* m_edMinPrice = nullptr;
    QLineEdit* m_edMaxPrice = nullptr;
    QPushButton* m_agbSave = nullptr;
    QPushButton* m_agbDelete = nullptr;
    QLabel* m_lbAlertID = nullptr;
    QLabel* m_lbAlertname = nullptr;
    QLabel* m_lbCid = nullptr;
    QLabel* m_lbFiltersSummary = nullptr;
    QPushButton* m_agbFilters = nullptr;
    AlertFilters m_filters;
};

} // namespace quorvel
