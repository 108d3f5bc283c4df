#include "BillDispatcher.h"

#include "FormRegistry.h"
#include "database/BillTables.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

namespace {

struct Route
{
    int code;
    const char *form;
};

const Route kRoutes[] = {
    {1, "FormStoreDouble"}, {2, "FormXSCKBILL"}, {3, "FormStoreDouble2005"}, {4, "FormXSSKBILL"},
    {5, "FormCKDBBILL"}, {6, "FormCKPDBILL"}, {7, "FormCGTHBILL"}, {8, "FormCGFKBILL"},
    {9, "FormQTRKBILL"}, {10, "FormQTCKBILL"}, {11, "FormMOVEBILL"}, {12, "FormXSTHBILL"},
    {13, "FormStoreFYKZBILL"}, {16, "FormYunFeiFKBILL"}, {102, "FormXSDDBILL"}, {201, "FormJGDBILL"},
    {202, "FormQGDBILL"}, {203, "FormQGADBILL"}, {888, "FormCWPingZBILL"},
};

struct KindName
{
    int code;
    const char *name;
};

const KindName kNames[] = {
    {1, "采购入库"}, {2, "销售出库"}, {3, "其他收入"}, {4, "销售收款"}, {5, "转仓单"},
    {6, "仓库盘点"}, {7, "采购退货"}, {8, "采购付款"}, {9, "其它入库"}, {10, "其它出库"},
    {11, "银行存取款"}, {12, "销售退货"}, {13, "费用开支"}, {205, "产品进仓"}, {213, "估价入库"},
    {215, "领料单"}, {216, "退料单"}, {217, "报损单"}, {701, "采购订单"}, {702, "销售订单"},
    {-1, "库存初始"},
};

} // namespace

std::optional<BillOpening> BillOpeningFor(int billType, const QString &billId)
{
    for (const Route &r : kRoutes) {
        if (r.code != billType)
            continue;
        // The key is quoted: it comes from a list row, but a quote in it must
        // not end the literal.
        const BillTables tables = BillTablesOf(billType);
        BillOpening opening;
        opening.formName = QLatin1String(r.form);
        opening.masterSql = QStringLiteral(" select * from %1 where BILLID = %2")
                                .arg(tables.master, SqlConnection::quote(billId));
        opening.detailSql = tables.detail.isEmpty()
                                ? QStringLiteral("  ")
                                : QStringLiteral(" select * from %1 where BILLID=:BILLID ORDER BY ITEMNO").arg(tables.detail);
        return opening;
    }
    return std::nullopt;
}

void OpenBillByType(int billType, const QString &billId)
{
    if (const auto opening = BillOpeningFor(billType, billId))
        OpenFormByName(opening->formName, opening->masterSql, opening->detailSql, 1);
}

QString BillTypeName(int billType)
{
    for (const KindName &k : kNames)
        if (k.code == billType)
            return QString::fromUtf8(k.name);
    return {};
}

void FillBillTypeName(DataSet *dataSet, const QString &codeField, const QString &nameField)
{
    const QString name = BillTypeName(dataSet->fieldByName(codeField)->asInteger());
    if (!name.isEmpty())
        dataSet->fieldByName(nameField)->setAsString(name);
}
