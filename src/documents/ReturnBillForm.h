#pragma once

#include "FreightPanel.h"

#include "framework/UFormDoubleTable.h"

class DBCheckBox;
class DBLookupCombo;
class QLineEdit;

// What sets one return apart: its bill declaration and the side it trades
// on. The captions of the refund fields differ by side.
struct ReturnBillDeclaration
{
    BillDeclaration bill;
    Freight::Side side = Freight::Side::Sales;
};

// The returns: goods a client brings back or that go back to a vendor, on
// the older master/detail template. The partner comes from the plain client
// or vendor list, the refund may be paid in cash, the lines follow the
// trade-line arithmetic; no freight, no order pick, no sales-price checks.
class ReturnBillForm : public TFormDoubleTable
{
    Q_OBJECT
public:
    explicit ReturnBillForm(const ReturnBillDeclaration &declaration, QWidget *parent = nullptr);

    // The line grid of a return; a purchase return shows the price before
    // its pricing.
    static QStringList lineColumns(Freight::Side side);

    void wwDBComboDlg1CustomDlg();      // partner picker
    void wwDBComboDlgBuMenClick();      // department picker

    DBLookupCombo *wwDBLookupPartner = nullptr;
    QLineEdit *wwDBComboDlg1 = nullptr;
    DBCheckBox *wwCheckBoxSFLAG = nullptr;
    DBCheckBox *wwCheckBoxYaoPiao = nullptr;
    QLineEdit *wwDBComboDlgBuMen = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;

    bool sales() const { return m_side == Freight::Side::Sales; }

private:
    void buildHeader();
    void showRefundFields();

    Freight::Side m_side;
    QList<QWidget *> m_refundFields;
};
