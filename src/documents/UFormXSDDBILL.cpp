/*
 * Declares the sales order and registers its form. The constructor first gives the declaration to
 * TradeBillForm, then opens the list of flagged stores, from which newBill() takes a default. The
 * chosen store travels in the master's PAYTYPEID field, and the master calculation turns that key
 * into the store's name in PAYTYPENAME.
 */
#include "UFormXSDDBILL.h"
#include "DocumentForms.h"

#include "TradeBill.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"
#include "platform/CurrentValue.h"

const FormRegistry::Declared<TFormXSDDBILL> declared(DocumentFormTable);

TradeBillDeclaration TFormXSDDBILL::declaration()
{
    TradeBillDeclaration d;
    d.side = Freight::Side::Sales;
    d.role = TradeBillDeclaration::Role::Order;
    d.bill.billType = billTypeOf<TFormXSDDBILL>();
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("CLIENTNAME\t16\t客户\tT"),     QStringLiteral("SFLAG\t6\t终止执行\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),
        QStringLiteral("INVOICENAME\t8\t发票类型\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
        QStringLiteral("BUMENNAME\t10\t部门名称\tT"),  QStringLiteral("EMPNAME\t8\t业务员\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    d.bill.masterCalcFields = TradeBill::masterCalcFields({QStringLiteral("ClientCONTATOR"), QStringLiteral("ClientPHONE"),
                                                          QStringLiteral("PAYTYPENAME"), QStringLiteral("INVOICENAME")});
    // Without DmData the client fields and the store name are not filled here, but the invoice and
    // freight calculation still runs.
    d.bill.masterCalc = [](DataSet &master) {
        if (DmData) {
            DmData->FillClientFields(&master);
            // The order keeps its store where the delivery keeps the pay method.
            master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetStoreName(currentValue<QString>(&master, "PAYTYPEID")));
        }
        TradeBill::calculateInvoiceAndFreight(master);
    };
    return d;
}

TFormXSDDBILL::TFormXSDDBILL(QWidget *parent)
    : TradeBillForm(declaration(), parent)
{
    qryStore = new DataSet(this);
    qryStore->setObjectName(QStringLiteral("qryStore"));
    qryStore->setConnection(DmData ? DmData->cntRemote : nullptr);
    qryStore->setSql(QStringLiteral("select * from Store where liuhFlag=1"));
    // Without a data module there is no connection, so the query is built but not opened and
    // newBill() finds it inactive.
    if (DmData)
        runGuarded([this] { qryStore->open(); });
}

void TFormXSDDBILL::newBill(DataSet &master)
{
    // The base fills the new bill first, so the store default has the last word: the STOREID of
    // the query's current row, or null when the list is closed or empty.
    TradeBillForm::newBill(master);
    master.setFieldValue(QStringLiteral("PAYTYPEID"),
                         qryStore->isActive() && !qryStore->isEmpty() ? QVariant(currentValue<QString>(qryStore, "STOREID")) : QVariant());
}
