#pragma once

#include "framework/UFormDoubleTable.h"

class DBCheckBox;
class DBLookupCombo;
class QLineEdit;

// The warehouse bills (transfer, stock count, other stock-in and
// stock-out, opening stock): stock lines whose amount is the line's own
// R2(weight or quantity × price), header drop-downs over the stores or the
// stock-in and stock-out types, the department picker and the switch that
// lets a typed price count.
class WarehouseBillForm : public TFormDoubleTable
{
    Q_OBJECT
public:
    explicit WarehouseBillForm(const BillDeclaration &bill, QWidget *parent = nullptr);

    // R2(QUANTITY × UNITPRICE) priced per tonne, R2(UNITQTY × UNITPRICE)
    // per unit; any other price type leaves AMT as it is.
    static void lineAmount(DataSet &line);
    // The standard line columns of the warehouse bills.
    static QStringList stockLineColumns(bool withStore);
    // The bill list of the stock-in, stock-out and processing bills.
    static QStringList stockListColumns();

    DBCheckBox *CheckBoxSFLAG = nullptr;    // 是否手工输入单价

protected:
    // Header fields every warehouse bill may have.
    static HeaderField oldBillCode();
    // 是否手工输入单价: the price cell can be typed only while it is ticked.
    static HeaderField typedPriceSwitch();
    void lockPriceCell();

    bool eventFilter(QObject *watched, QEvent *event) override;
};
