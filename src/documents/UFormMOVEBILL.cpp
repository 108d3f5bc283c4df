/*
 * Records a transfer between two accounts as a single bill without lines. The declaration binds
 * the editors to the bill's fields and names the list columns, and TFormSingleBILL builds the form
 * from it. The record stores account ids, and masterCalc turns them into the names that the list
 * shows.
 */
#include "UFormMOVEBILL.h"
#include "DocumentForms.h"

#include "core/UDmData.h"

const FormRegistry::Declared<TFormMOVEBILL> declared(DocumentFormTable);

SingleBillDeclaration TFormMOVEBILL::declaration()
{
    SingleBillDeclaration d;
    d.bill.billType = billTypeOf<TFormMOVEBILL>();
    d.bill.title = QStringLiteral("银行存取款");
    using F = SingleBillField;
    // The outgoing account is kept in VENDORID and the incoming one in BUMENID, so both fields
    // hold bank account ids here. Swapping them would reverse the transfer.
    d.fields = {
        {QStringLiteral("金    额："), "wwDBEdit2", QStringLiteral("DISCAMT"), F::Edit},
        {QStringLiteral("转出帐户："), "wwDBLookupCombo2", QStringLiteral("VENDORID"), F::Account},
        {QStringLiteral("转入帐户："), "wwDBLookupCombo3", QStringLiteral("BUMENID"), F::Account},
        {QStringLiteral("票    号："), "wwDBEdit3", QStringLiteral("OLDBILLCODE"), F::Edit},
        {QStringLiteral("经手人："), "wwDBComboDlg2", QStringLiteral("EMPNAME"), F::Employ, QStringLiteral("EMPID")},
        {QStringLiteral("制单："), "wwDBEdit4", QStringLiteral("MAKEMAN"), F::Shown},
        {QStringLiteral("记帐："), "wwDBEdit5", QStringLiteral("POSTMAN"), F::Shown},
    };
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("DISCAMT\t12\t金额\tT"),        QStringLiteral("VENDORName\t14\t转出帐户\tT"),
        QStringLiteral("OLDBILLCODE\t10\t票号\tT"),    QStringLiteral("BUMENNAME\t14\t转入帐户\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("EMPNAME\t8\t经手人\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    d.bill.masterCalc = [](DataSet &m) {
        if (!DmData)
            return;
        // Ids are trimmed before the lookup, so padding from the database does not get into the
        // key. Without DmData both names are left as they are.
        m.fieldByName(QStringLiteral("VENDORName"))
            ->setValue(DmData->GetBankName(m.fieldByName(QStringLiteral("VENDORID"))->asString().trimmed()));
        m.fieldByName(QStringLiteral("BUMENNAME"))
            ->setValue(DmData->GetBankName(m.fieldByName(QStringLiteral("BUMENID"))->asString().trimmed()));
    };
    return d;
}

TFormMOVEBILL::TFormMOVEBILL(QWidget *parent)
    : TFormSingleBILL(declaration(), parent)
{
    setWindowTitle(QStringLiteral("银行存取款单"));
}
