/*
 * Runs a three-level cutting bill: the master, its finished pieces, and the materials for them.
 * ToolButtonDataToClick has the database build the material list for the saved bill, reloads
 * qrySDetail, and then uses piecesWithoutMaterial to tell the user which pieces still need a
 * material. TreeMaintenanceClick runs a separate procedure for the tree structure, which the
 * closing warning asks the user to run before generating again.
 */
#include "UFormQGDBILL.h"
#include "DocumentForms.h"
#include "database/stock/StockCalls.h"

#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/StoredProc.h"

#include <QToolButton>

const FormRegistry::Declared<TFormQGDBILL> declared(DocumentFormTable);

using namespace BillFormBuilder;

ThreeLevelDeclaration TFormQGDBILL::declaration()
{
    ThreeLevelDeclaration d;
    d.billType = billTypeOf<TFormQGDBILL>();
    d.listTitle = QStringLiteral("切割单单据列表");
    d.detailPage = QStringLiteral("成品表");
    d.subDetailPage = QStringLiteral("材料表");
    d.lineColumns = {
        QStringLiteral("GOODSID\t10\t钢材编号\tF"),       QStringLiteral("GOODSNAME\t12\t钢材名称\tT"),
        QStringLiteral("SPECNAME\t10\t规格\tT"),          QStringLiteral("ChangDu\t6\t长度\tT"),
        QStringLiteral("MODELNAME\t8\t材质\tT"),          QStringLiteral("UNITQTY\t8\t数量\tF"),
        QStringLiteral("UNIT\t4\t单位\tT"),               QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),
        QStringLiteral("PRICETYPENAME\t6\t计价类别\tT"),  QStringLiteral("UNITPRICE\t9\t单价\tF"),
        QStringLiteral("AMT\t10\t货款金额\tT"),
    };
    // The Cheng_ columns describe the finished piece and the plain ones its material, so one row
    // shows both sides. GOODSID is the material here, whereas in the line columns above it is the
    // piece.
    d.subLineColumns = {
        QStringLiteral("Cheng_GoodsName\t12\t成品名称\tT"), QStringLiteral("Cheng_Specname\t10\t成品规格\tT"),
        QStringLiteral("Cheng_UnitQTY\t8\t成品数量\tT"),    QStringLiteral("STOREID\t10\t领料仓库名称\tF"),
        QStringLiteral("GOODSID\t10\t材料编码\tF"),         QStringLiteral("GOODSNAME\t12\t材料名称\tT"),
        QStringLiteral("SPECNAME\t10\t材料规格\tT"),        QStringLiteral("UNIT\t4\t单位\tT"),
        QStringLiteral("UNITQTY\t8\t材料数量\tF"),          QStringLiteral("StoreQty\t8\t库存数量\tT"),
        QStringLiteral("MODELNAME\t8\t材质\tT"),            QStringLiteral("MeiQTY\t16\t每材料可切成品数量\tT"),
        QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),         QStringLiteral("MEMO\t12\t备注\tF"),
        QStringLiteral("LLZhongLiang\t9\t理论重量\tT"),     QStringLiteral("LSRATE\t7\t理算系数\tT"),
    };
    d.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("CLIENTNAME\t16\t客户\tT"),   QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),     QStringLiteral("POSTMAN\t8\t审核人\tT"),
    };
    // VENDORID holds the finished-goods store on this bill, chosen from the stock lookup, not a
    // vendor. That is why masterCalc fills VendorNAME with a store name.
    d.header = {
        HeaderField::client(QStringLiteral("客户名称："), "wwDBLookupClient", "wwDBComboDlg1"),
        HeaderField::lookup(QStringLiteral("成品仓库名称："), "wwDBLookupCombo3", QStringLiteral("VENDORID"),
                            [] { return DmData ? DmData->Look_stock : nullptr; }, QStringLiteral("STOREID"),
                            QStringLiteral("STORENAME")),
        HeaderField::date(QStringLiteral("交货日期："), "wwDBDateTimePicker2", QStringLiteral("INVOICEDATE")),
        HeaderField::edit(QStringLiteral("切割费用："), "wwDBEdit6", QStringLiteral("INVOICEAMT")),
    };
    d.lineDefaults = {{QStringLiteral("UNITQTY"), 1}};
    d.goodsLines = d.pricedLines = d.weightFromItem = true;
    d.masterCalcFields = {{QStringLiteral("CLIENTNAME"), FieldType::String},
                          {QStringLiteral("ClientCONTATOR"), FieldType::String},
                          {QStringLiteral("ClientPHONE"), FieldType::String},
                          {QStringLiteral("VendorNAME"), FieldType::String}};
    d.lineCalcFields = {{QStringLiteral("CLIENTName"), FieldType::String}};
    d.masterCalc = [](DataSet &m) {
        if (!DmData)
            return;
        DmData->FillClientFields(&m);
        setIfPresent(m, QStringLiteral("VendorNAME"), DmData->GetStoreName(fieldText(m, "VENDORID")));
    };
    return d;
}

TFormQGDBILL::TFormQGDBILL(QWidget *parent)
    : TFormThreeTableMB(declaration(), parent)
{
    // 生成材料表 is the export button of the template; the tree maintenance
    // has a button of its own, so 第一单 moves as on every bill.
    showTool("ToolButtonDataTo", QStringLiteral("生成材料表"));
    ToolButtonBOMTREE = addTool("ToolSeparatorClose", "ToolButtonBOMTREE", "ActionBomTree", QStringLiteral("树型结构维护"),
                                [this] { TreeMaintenanceClick(); });
}

void TFormQGDBILL::ToolButtonDataToClick()
{
    // The procedure receives only the bill's id and so works from what is in the database; edits
    // still pending on the form would be missed.
    if (qryMaster->isEditing())
        return;
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以生成"));
    // A posted bill keeps the material list it was posted with.
    if (qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记账，不能生成"));
    if (!Global->Dialog.AskYesNo(QStringLiteral("生成此") + fieldText(*qryMaster, "CODE") + QStringLiteral("单据的材料表吗？"),
                                 ApplicationTitle()))
        return;
    try {
        // Thrown inside the try, so a missing connection ends in the same failure message as an
        // error from the procedure.
        if (!DBOperation1->AConnection)
            throw DatabaseError(QStringLiteral("The bill has no connection"));
        // Runs before the list is touched: if it throws, the handler returns and the rows already
        // on screen stay loaded.
        StockCall::CreateMaterialList.call(*DBOperation1->AConnection,
                                           {qryMaster->fieldValue(QStringLiteral("BILLID")).toString()});
    } catch (const std::exception &) {
        Global->Dialog.ShowInformation(QStringLiteral("生成失败！"));
        return;
    }
    // The procedure writes its rows behind the dataset's back, so the list is closed and opened
    // again to read them. The check for missing materials below depends on this reload.
    DBOperation1->CloseDataSet(qrySDetail);
    DBOperation1->OpenDataSet(qrySDetail);
    // A finished item no material was found for is the user's next step.
    const QStringList missing = piecesWithoutMaterial();
    if (missing.isEmpty()) {
        Global->Dialog.ShowInformation(QStringLiteral("生成完毕！"));
        return;
    }
    // Brings up the second page, as the index counts from 0, so the rows to complete are in view
    // behind the warning.
    PageControl2->setCurrentIndex(1);
    Global->Dialog.ShowWarning(QStringLiteral("材料表已生成，但以下成品没有可切割的材料：\n") + missing.join(QLatin1Char('\n'))
                               + QStringLiteral("\n\n请在【钢材档案资料】的“切割专用”页填写这些成品及其材料的规格、长度、宽度，"
                                                "再点【树型结构维护】，然后重新生成材料表；也可以点【修改】手工填写材料。"));
}

QStringList TFormQGDBILL::piecesWithoutMaterial()
{
    QStringList pieces;
    // A closed list yields no names, which the caller cannot tell from a list where each piece has
    // its material.
    if (!qrySDetail->isActive())
        return pieces;
    // The scan moves the dataset's current row, so the place is remembered and restored
    // afterwards, provided the bookmark is still valid.
    const DataSet::Bookmark where = qrySDetail->bookmark();
    // A row with an empty GOODSID is a piece left without material. It is reported as name, space
    // and specification; trimming removes the stray space when either is blank. A piece found on
    // two such rows is listed twice.
    for (qrySDetail->first(); !qrySDetail->eof(); qrySDetail->next())
        if (fieldText(*qrySDetail, "GOODSID").isEmpty())
            pieces << (fieldText(*qrySDetail, "Cheng_GoodsName") + QLatin1Char(' ') + fieldText(*qrySDetail, "Cheng_Specname")).trimmed();
    if (qrySDetail->bookmarkValid(where))
        qrySDetail->gotoBookmark(where);
    return pieces;
}

void TFormQGDBILL::TreeMaintenanceClick()
{
    // Takes no bill id, so the run is not tied to the current bill. If it throws, the completion
    // message is skipped.
    StoredProc(DBOperation1->AConnection, QStringLiteral("MRP_MAKEBOMTREE")).execProc();
    Global->Dialog.ShowInformation(QStringLiteral("树型结构维护完毕"));
}
