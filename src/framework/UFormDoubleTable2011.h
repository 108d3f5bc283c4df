#pragma once

#include "UFormDoubleTable.h"

// The template of the purchase receipt, the sales delivery and the two
// orders: the stock-bill template plus the department picker, the
// conversions between metres and weight, the item's tax-inclusive prices,
// the goods code in the stock question and the goods payment in print.
class TFormDoubleTable2011 : public TFormDoubleTableROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTable2011(const BillDeclaration &bill, QWidget *parent = nullptr);

    void ButtonMiZhongClick();          // metres -> weight
    void ButtonMiChangClick();          // weight -> metres
    void wwDBComboDlgBuMenClick();

    QLineEdit *wwDBComboDlgBuMen = nullptr;

protected:
    void fillGoodsFields(DataSet &lines) override;
    QString shortStockName(DataSet &lines) override;
    void addPrintVariables(Report &report, bool preview) override;
    QList<CalculatedField> templateLineFields() const override;
    void addLineButtons() override;
};
