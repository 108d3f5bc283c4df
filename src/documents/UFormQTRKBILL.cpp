#include "UFormQTRKBILL.h"

#include "core/SysParams.h"
#include "core/UDmData.h"

namespace {

const QStringList ListColumns{
    QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
    QStringLiteral("BUMENNAME\t10\t部门名称\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
    QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("MEMO\t16\t备注\tT"),
    QStringLiteral("EMPNAME\t8\t业务员\tT"),      QStringLiteral("MAKEMAN\t8\t制单人\tT"),
    QStringLiteral("POSTMAN\t8\t记帐人\tT"),
};

} // namespace

BillDeclaration TFormQTRKBILL::declaration()
{
    BillDeclaration d;
    d.formName = QStringLiteral("FormQTRKBILL");
    d.billType = 9;
    d.lineColumns = stockLineColumns(true);
    d.listColumns = ListColumns;
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float}};
    d.lineCalc = lineAmount;
    d.masterCalc = [](DataSet &m) {
        if (DmData)
            m.setFieldValue(QStringLiteral("CLIENTNAME"), DmData->GetRukuTypeName(m.fieldValue(QStringLiteral("CLIENTID")).toString()));
    };
    return d;
}

TFormQTRKBILL::TFormQTRKBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    headerCombo(QStringLiteral("入库类别："), "wwDBLookupCombo3", DmData ? DmData->Look_RUKUTYPE : nullptr,
                QStringLiteral("CLIENTID"), QStringLiteral("RUKUTYPEID"), QStringLiteral("NAME"));
    departmentPicker();
    oldBillCode();
}

void TFormQTRKBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    lines.setFieldValue(QStringLiteral("TAXRATE"), GetPurchaseTaxRate());
}
