/*
 * Extends the root bill form with a department field, conversions between total metres and weight,
 * and its own versions of several root steps. The constructor runs FormCreate to build the window
 * and open the queries, then hangs the department field on the finished footer. Both conversion
 * commands work on the current line of qryDetail: prepareConversion first checks the factor and
 * puts the line into edit, then the result is written to the opposite field. The department picker
 * works on the bill's head in qryMaster instead.
 */
#include "UFormDoubleTable2011.h"

#include "BillFormBuilder.h"

#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/syspublic.h"
#include "platform/Report.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>

TFormDoubleTable2011::TFormDoubleTable2011(const BillDeclaration &bill, QWidget *parent)
    : TFormDoubleTableROOT(bill, parent)
{
    // Called here and not in the root's constructor, because virtual calls made there would not
    // reach this class's overrides. It must also come before the next lines, since footerPanel()
    // is null until the window is built.
    FormCreate();
    // The cast is unchecked, so the root's footer has to keep a box layout.
    auto *layout = static_cast<QBoxLayout *>(footerPanel()->layout());
    wwDBComboDlgBuMen = BillFormBuilder::fieldEdit(footerPanel(), layout, QStringLiteral("部门："),
                                                   "wwDBComboDlgBuMen", dsMaster, QStringLiteral("BUMENNAME"), true);
    QAction *pick = BillFormBuilder::pickerButton(wwDBComboDlgBuMen, [this] { runGuarded([this] { wwDBComboDlgBuMenClick(); }); });
    addMasterPicker(pick);
}

QList<CalculatedField> TFormDoubleTable2011::templateLineFields() const
{
    // The root's fields stay first in the list. MiZhong, declared here, is the factor both
    // conversions read.
    return TFormDoubleTableROOT::templateLineFields()
           + QList<CalculatedField>{{QStringLiteral("DMinSPRICETax"), FieldType::Float, 4},
                                              {QStringLiteral("DSPRICE"), FieldType::Float, 4},
                                              {QStringLiteral("DSPRICETax"), FieldType::Float, 4},
                                              {QStringLiteral("MiZhong"), FieldType::Float, 4},
                                              {QStringLiteral("ChangDuMi"), FieldType::Float, 4},
                                              {QStringLiteral("EQTY"), FieldType::Float, 6},
                                              {QStringLiteral("SumEqty"), FieldType::Float, 6}};
}

void TFormDoubleTable2011::addLineButtons()
{
    // The first argument is also the key under which lineButton() finds the button again.
    addLineButton("ButtonMiZhong", QStringLiteral("以米计重"), [this] { ButtonMiZhongClick(); });
    addLineButton("ButtonMiChang", QStringLiteral("以重计米"), [this] { ButtonMiChangClick(); });
}

void TFormDoubleTable2011::fillGoodsFields(DataSet &lines)
{
    DmData->FillGoodsFieldsTax(&lines);
}

QString TFormDoubleTable2011::shortStockName(DataSet &lines)
{
    return lines.fieldByName(QStringLiteral("GoodsCode"))->asString() + QStringLiteral("  ")
           + lines.fieldByName(QStringLiteral("GOODSNAME"))->asString();
}

void TFormDoubleTable2011::addPrintVariables(Report &report, bool)
{
    // The field is looked up with findField because a bill's query may lack it; without the field
    // or a current row, both variables are still set, from a zero sum.
    const Field *payment = qryMaster->isActive() && qryMaster->recNo() >= 0
                               ? qryMaster->findField(QStringLiteral("VendorHKSum"))
                               : nullptr;
    const Decimal sum = payment ? payment->asDecimal() : Decimal();
    report.setVariable(QStringLiteral("货款总计"), QVariant::fromValue(sum));
    report.setVariable(QStringLiteral("货款总计大写"), MoneyToChinese(WideDecimal(sum)));
}

void TFormDoubleTable2011::ButtonMiZhongClick()
{
    const QString name = qryDetail->fieldByName(QStringLiteral("GOODSNAME"))->asString();
    if (!prepareConversion(QStringLiteral("MiZhong"), QStringLiteral("钢材:【") + name
                                                          + QStringLiteral("】没有定义米重，不可以进行从总米数→重量的换算")))
        return;
    // With MiZhong 2.5 and ZongLen 400 the product is 1000, and the shift by three places makes
    // QUANTITY 1.
    SetFieldExact(qryDetail->fieldByName(QStringLiteral("QUANTITY")),
                  qryDetail->fieldByName(QStringLiteral("MiZhong"))->asDecimal()
                      * qryDetail->fieldByName(QStringLiteral("ZongLen"))->asDecimal() * WideDecimal(1).shifted(-3));
}

void TFormDoubleTable2011::ButtonMiChangClick()
{
    const QString name = qryDetail->fieldByName(QStringLiteral("GOODSNAME"))->asString();
    if (!prepareConversion(QStringLiteral("MiZhong"), QStringLiteral("钢材:【") + name
                                                          + QStringLiteral("】没有定义米重，不可以进行从重量→总米数的换算")))
        return;
    // The inverse of the other conversion: QUANTITY 1 becomes 1000, and divided by MiZhong 2.5
    // gives ZongLen 400. The division relies on prepareConversion having refused a factor of 0.
    SetFieldExact(qryDetail->fieldByName(QStringLiteral("ZongLen")),
                  WideDecimal(qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal()).shifted(3)
                      / WideDecimal(qryDetail->fieldByName(QStringLiteral("MiZhong"))->asDecimal()));
}

void TFormDoubleTable2011::wwDBComboDlgBuMenClick()
{
    if (!qryMaster->isEditing())
        return;
    SelectBumen(qryMaster, QStringLiteral("BUMENID"));
}
