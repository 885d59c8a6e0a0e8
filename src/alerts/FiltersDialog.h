#pragma once

#include "alerts/AlertFilters.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace quorvel {

// "Filters" (dlgFilters): what an alert asks of a lot beyond its words and
// options, every part off until the user sets it. OK takes the filters only
// when all of them can be used: otherwise a message says what is wrong and
// the dialog stays open with everything as typed.
//
// Object names: cbOnlySellers, edOnlySellers, cbNeverSellers, edNeverSellers;
// cbMinScore, sbMinScore, cbMinPercent, sbMinPercent; rbAnywhere,
// rbInCountry, edItemCountry, rbPickup, edPickupRadius, cbPickupUnit,
// edPickupPostalCode, edPickupCountry, lbPickupNote; lwConditions;
// cbFreeShipping, cbShipsTo, edShipsTo; cbMarkRelists, cbTellRelists;
// sbReminderMinutes.
class FiltersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FiltersDialog(QWidget* parent = nullptr);

    void setFilters(const AlertFilters& filters);
    // The filters as the controls hold them; *problem (when given) says why
    // they cannot be used, empty when they can.
    AlertFilters filters(QString* problem = nullptr) const;

    void accept() override;

private:
    QWidget* buildSellers();
    QWidget* buildLocation();
    QWidget* buildCondition();
    QWidget* buildShippingAndRelists();
    void showEnabledStates();

    QCheckBox* m_onlySellers = nullptr;
    QPlainTextEdit* m_onlySellersText = nullptr;
    QCheckBox* m_neverSellers = nullptr;
    QPlainTextEdit* m_neverSellersText = nullptr;
    QCheckBox* m_minScore = nullptr;
    QSpinBox* m_minScoreValue = nullptr;
    QCheckBox* m_minPercent = nullptr;
    QDoubleSpinBox* m_minPercentValue = nullptr;
    QRadioButton* m_anywhere = nullptr;
    QRadioButton* m_inCountry = nullptr;
    QLineEdit* m_itemCountry = nullptr;
    QRadioButton* m_pickup = nullptr;
    QLineEdit* m_pickupRadius = nullptr;
    QComboBox* m_pickupUnit = nullptr;
    QLineEdit* m_pickupPostalCode = nullptr;
    QLineEdit* m_pickupCountry = nullptr;
    QListWidget* m_conditions = nullptr;
    QCheckBox* m_freeShipping = nullptr;
    QCheckBox* m_shipsTo = nullptr;
    QLineEdit* m_shipsToCountry = nullptr;
    QCheckBox* m_markRelists = nullptr;
    QCheckBox* m_tellRelists = nullptr;
    QSpinBox* m_reminderMinutes = nullptr;
};

} // namespace quorvel
