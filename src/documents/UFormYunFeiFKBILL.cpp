/*
 * Declares the freight payment bill and registers its form. The declaration holds the header
 * fields, the columns of the bill list and a calculation that shows names for stored keys; the
 * constructor hands it to TFormSingleBILL. General columns carry this bill's own meaning: DISCAMT
 * is the amount paid, SUMAMT the levelling amount and CLIENTID the payment method.
 */
#include "UFormYunFeiFKBILL.h"
#include "DocumentForms.h"

#include "core/UDmData.h"

const FormRegistry::Declared<TFormYunFeiFKBILL> declared(DocumentFormTable);

SingleBillDeclaration TFormYunFeiFKBILL::declaration()
{
    SingleBillDeclaration d;
    d.bill.billType = billTypeOf<TFormYunFeiFKBILL>();
    d.reportLines = true;
    using F = SingleBillField;
    // An entry gives caption, widget name, field and editor kind. Where a name is shown for a key,
    // the key field follows: the carrier shows VENDORName, while VENDORID identifies it.
    d.fields = {
        {QStringLiteral("运输单位："), "wwDBComboDlg1", QStringLiteral("VENDORName"), F::Carrier, QStringLiteral("VENDORID"),
         QStringLiteral("BUMENID")},
        {QStringLiteral("付款金额："), "wwDBEdit2", QStringLiteral("DISCAMT"), F::Edit},
        {QStringLiteral("付款方式："), "wwDBLookupCombo1", QStringLiteral("CLIENTID"), F::PayType},
        {QStringLiteral("付款来源："), "wwDBLookupCombo2", QStringLiteral("BANKID"), F::Account},
        {QStringLiteral("调平金额："), "wwDBEdit6", QStringLiteral("SUMAMT"), F::Edit},
        {QStringLiteral("票    号："), "wwDBEdit3", QStringLiteral("OLDBILLCODE"), F::Edit},
        {QStringLiteral("经 手 人："), "wwDBComboDlg2", QStringLiteral("EMPNAME"), F::Employ, QStringLiteral("EMPID")},
        {QStringLiteral("制    单："), "wwDBEdit4", QStringLiteral("MAKEMAN"), F::Shown},
        {QStringLiteral("记    帐："), "wwDBEdit5", QStringLiteral("POSTMAN"), F::Shown},
    };
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("VENDORName\t14\t运输单位\tT"), QStringLiteral("DISCAMT\t12\t付款金额\tT"),
        QStringLiteral("CLIENTNAME\t10\t付款方式\tT"), QStringLiteral("OLDBILLCODE\t10\t票号\tT"),
        QStringLiteral("bankname\t12\t付款来源\tT"),   QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("EMPNAME\t8\t经手人\tT"),       QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    // Both names are looked up again from their trimmed keys, and without DmData they stay as they
    // are. The bankname column of the list is not filled here.
    d.bill.masterCalc = [](DataSet &m) {
        if (!DmData)
            return;
        m.fieldByName(QStringLiteral("VENDORName"))
            ->setValue(DmData->GetYunShuDWName(m.fieldByName(QStringLiteral("VENDORID"))->asString().trimmed()));
        m.fieldByName(QStringLiteral("CLIENTNAME"))
            ->setValue(DmData->GetPayTypeName(m.fieldByName(QStringLiteral("CLIENTID"))->asString().trimmed()));
    };
    return d;
}

TFormYunFeiFKBILL::TFormYunFeiFKBILL(QWidget *parent)
    : TFormSingleBILL(declaration(), parent)
{
}
