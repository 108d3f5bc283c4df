#pragma once

#include <QWidget>

class DataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// The administrator's settings of the open account set: company texts, the
// bill-number format, the closing day, tax rates, bill decimals, the checks
// of outbound bills and a read-only view of the finance settings. Nothing is
// written before 确定, which saves everything in one transaction; the new
// values take effect after the program is restarted.
class TFORMCGWSET : public QWidget
{
    Q_OBJECT
public:
    explicit TFORMCGWSET(QWidget *parent = nullptr);
    ~TFORMCGWSET() override;

    // 确定: saves and closes; an error is shown and the window stays open.
    void save();
    // The bill kinds again, with examples of the chosen numbering.
    void loadBillKinds();

    QTabWidget *pages = nullptr;
    QLineEdit *edCompany = nullptr, *edAddressPhone = nullptr, *edBank = nullptr;
    QLabel *lblStatus = nullptr, *lblStartDate = nullptr;
    QRadioButton *rbYearMonth = nullptr, *rbYearMonthDay = nullptr;
    QTableWidget *gridBills = nullptr;
    QRadioButton *rbWholeMonth = nullptr, *rbClosingDay = nullptr;
    QSpinBox *seClosingDay = nullptr;
    QCheckBox *cbNegativeStock = nullptr, *cbRecalcReminder = nullptr;
    QLineEdit *edSalesTax = nullptr, *edPurchaseTax = nullptr;
    QSpinBox *seQtyDecimals = nullptr, *seWeightDecimals = nullptr;
    QComboBox *cbAlarmBasis = nullptr, *cbPricing = nullptr;
    QCheckBox *cbWeightAlarm = nullptr, *cbPriceAlarm = nullptr, *cbStockByQty = nullptr;
    QLabel *lblAccountStructure = nullptr, *lblFinanceStatus = nullptr, *lblFinanceStart = nullptr,
           *lblFinancePeriod = nullptr, *lblCombined = nullptr, *lblLevels = nullptr;
    QRadioButton *rbStandard[4] = {};
    QRadioButton *rbVoucherWords[3] = {};
    QLineEdit *edProfitAccount = nullptr;
    DataSet *qryAccInfo = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void writeRow();
    bool m_shown = false;
};

void registerAccountSetOptions();
