#include "UFormQGDBILL.h"

#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "framework/UFormSingleTable.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace BillFormBuilder;

namespace {

const QString Table = QStringLiteral("STOREQGDM");

// The item's data copied from the goods look-up into a line.
const QList<QPair<QString, FieldType>> GoodsFields = {
    {QStringLiteral("STORENAME"), FieldType::String},     {QStringLiteral("LLZhongLiang"), FieldType::Float},
    {QStringLiteral("GoodsCode"), FieldType::String},     {QStringLiteral("GOODSNAME"), FieldType::String},
    {QStringLiteral("SPECNAME"), FieldType::String},      {QStringLiteral("UNIT"), FieldType::String},
    {QStringLiteral("MODELNAME"), FieldType::String},     {QStringLiteral("MAKEAREA"), FieldType::String},
    {QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer}, {QStringLiteral("LSRATE"), FieldType::Float},
    {QStringLiteral("Unit1"), FieldType::String},         {QStringLiteral("Rate1"), FieldType::Float},
    {QStringLiteral("MAXRate"), FieldType::Float},        {QStringLiteral("MINRate"), FieldType::Float},
    {QStringLiteral("DMAXPPRICE"), FieldType::Float},     {QStringLiteral("DMINSPRICE"), FieldType::Float},
    {QStringLiteral("MQTYMAXPPRICE"), FieldType::Float},  {QStringLiteral("MQTYMINSPRICE"), FieldType::Float},
    {QStringLiteral("USERNAME1"), FieldType::String},     {QStringLiteral("USERNAME2"), FieldType::String},
    {QStringLiteral("ChangDu"), FieldType::String},
};

// Item data, store name and theoretical weight of a line of either level.
void goodsData(DataSet &line)
{
    if (!DmData)
        return;
    DmData->FillGoodsFieldsById(&line);
    setIfPresent(line, QStringLiteral("STORENAME"),
                 DmData->GetStoreName(line.fieldByName(QStringLiteral("STOREID"))->asString()));
    // LSRATE has nine decimals, more than a Decimal holds.
    if (Field *weight = line.findField(QStringLiteral("LLZhongLiang")))
        SetFieldExact(weight, WideDecimal::fromDouble(line.fieldByName(QStringLiteral("LSRATE"))->asFloat()).shifted(-3)
                                  * line.fieldByName(QStringLiteral("UNITQTY"))->asDecimal());
}

} // namespace

ThreeLevelDeclaration TFormQGDBILL::declaration()
{
    ThreeLevelDeclaration d;
    d.formName = QStringLiteral("FormQGDBILL");
    d.billType = 202;
    d.listTitle = QStringLiteral("切割单单据列表");
    d.detailPage = QStringLiteral("成品表");
    d.subDetailPage = QStringLiteral("材料表");
    d.masterSql = QStringLiteral(" select * from STOREQGDM ORDER BY CODE");
    d.detailSql = QStringLiteral(" select * from STOREQGDD where BILLID=:BILLID ORDER BY ITEMNO");
    d.subDetailSql = QStringLiteral(" select * from STOREQGDS where BILLID=:BILLID ORDER BY ITEMNO");
    d.lineColumns = {
        QStringLiteral("GOODSID\t10\t钢材编号\tF"),       QStringLiteral("GOODSNAME\t12\t钢材名称\tT"),
        QStringLiteral("SPECNAME\t10\t规格\tT"),          QStringLiteral("ChangDu\t6\t长度\tT"),
        QStringLiteral("MODELNAME\t8\t材质\tT"),          QStringLiteral("UNITQTY\t8\t数量\tF"),
        QStringLiteral("UNIT\t4\t单位\tT"),               QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),
        QStringLiteral("PRICETYPENAME\t6\t计价类别\tT"),  QStringLiteral("UNITPRICE\t9\t单价\tF"),
        QStringLiteral("AMT\t10\t货款金额\tT"),
    };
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
    d.masterCalcFields = {{QStringLiteral("CLIENTNAME"), FieldType::String},
                          {QStringLiteral("ClientCONTATOR"), FieldType::String},
                          {QStringLiteral("ClientPHONE"), FieldType::String},
                          {QStringLiteral("VendorNAME"), FieldType::String}};
    d.lineCalcFields = GoodsFields;
    d.lineCalcFields << qMakePair(QStringLiteral("PRICETYPENAME"), FieldType::String)
                     << qMakePair(QStringLiteral("AMT"), FieldType::Float)
                     << qMakePair(QStringLiteral("CLIENTName"), FieldType::String);
    d.subLineCalcFields = GoodsFields;
    d.masterCalc = [](DataSet &m) {
        if (!DmData)
            return;
        DmData->FillClientFields(&m);
        setIfPresent(m, QStringLiteral("VendorNAME"), DmData->GetStoreName(m.fieldValue(QStringLiteral("VENDORID")).toString()));
    };
    d.lineCalc = [](DataSet &line) {
        goodsData(line);
        lineAmount(line);
    };
    d.subLineCalc = goodsData;
    return d;
}

void TFormQGDBILL::lineAmount(DataSet &line)
{
    const Field *type = line.findField(QStringLiteral("PRICETYPE"));
    const int priceType = type && !type->isNull() ? type->asInteger() : 0;
    if (priceType != 0 && priceType != 1)
        return;
    const Decimal q = Decimal::fromVariant(line.fieldValue(priceType == 1 ? QStringLiteral("QUANTITY")
                                                                          : QStringLiteral("UNITQTY")));
    const Decimal price = Decimal::fromVariant(line.fieldValue(QStringLiteral("UNITPRICE")));
    setIfPresent(line, QStringLiteral("AMT"), QVariant::fromValue(Money::roundCents(q * price)));
    setIfPresent(line, QStringLiteral("PRICETYPENAME"), priceType == 1 ? QStringLiteral("重量") : QStringLiteral("数量"));
}

TFormQGDBILL::TFormQGDBILL(QWidget *parent)
    : TFormThreeTableMB(declaration(), parent)
{
    // --- header: client, finished-goods store, delivery date, fee ---
    auto *rowWidget = new QWidget(Panel7);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    Panel7->layout()->addWidget(rowWidget);
    row->addWidget(new QLabel(QStringLiteral("客户名称："), rowWidget));
    wwDBLookupClient = new DBLookupCombo(rowWidget);
    wwDBLookupClient->setObjectName(QStringLiteral("wwDBLookupClient"));
    wwDBLookupClient->setLookup(DmData ? DmData->LOOK_VIEWCLIENT : nullptr, QStringLiteral("CLIENTID"),
                                QStringLiteral("NAME"));
    wwDBLookupClient->setDataSource(dsMaster, QStringLiteral("CLIENTID"));
    wwDBLookupClient->setMinimumWidth(160);
    row->addWidget(wwDBLookupClient);
    QPushButton *pick = button(rowWidget, row, "wwDBComboDlg1", QStringLiteral("..."), [this] { pickClient(); });
    pick->setMaximumWidth(30);
    row->addWidget(new QLabel(QStringLiteral("成品仓库名称："), rowWidget));
    wwDBLookupStore = new DBLookupCombo(rowWidget);
    wwDBLookupStore->setObjectName(QStringLiteral("wwDBLookupCombo3"));
    wwDBLookupStore->setLookup(DmData ? DmData->Look_stock : nullptr, QStringLiteral("STOREID"),
                               QStringLiteral("STORENAME"));
    wwDBLookupStore->setDataSource(dsMaster, QStringLiteral("VENDORID"));
    wwDBLookupStore->setMinimumWidth(120);
    row->addWidget(wwDBLookupStore);
    QDateEdit *delivery = dateEdit(rowWidget, row, QStringLiteral("交货日期："), "wwDBDateTimePicker2", dsMaster,
                                   QStringLiteral("INVOICEDATE"));
    QLineEdit *fee = fieldEdit(rowWidget, row, QStringLiteral("切割费用："), "wwDBEdit6", dsMaster,
                               QStringLiteral("INVOICEAMT"));
    row->addStretch();
    m_headerEditors = {wwDBLookupClient, pick, wwDBLookupStore, delivery, fee};
    followClientFlag();

    // 计价类别 toggles with its cell's button.
    auto *priceType = new ComboDialogDelegate(this);
    priceType->setObjectName(QStringLiteral("wwDBComboDlg2"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("PRICETYPENAME"), priceType);
    connect(priceType, &ComboDialogDelegate::customDialog, this, [this] { runGuarded([this] { TogglePriceType(); }); });

    // 生成材料表 is the export button of the template; the tree maintenance
    // has a button of its own, so 第一单 moves as on every bill.
    if (auto *build = findChild<QToolButton *>(QStringLiteral("ToolButtonDataTo"))) {
        build->setText(QStringLiteral("生成材料表"));
        build->setToolTip(QStringLiteral("生成材料表"));
        build->setVisible(true);
    }
    ToolButtonBOMTREE = new QToolButton(ToolBar1);
    ToolButtonBOMTREE->setObjectName(QStringLiteral("ToolButtonBOMTREE"));
    ToolButtonBOMTREE->setText(QStringLiteral("树型结构维护"));
    ToolButtonBOMTREE->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(ToolButtonBOMTREE, &QToolButton::clicked, this, [this] { runGuarded([this] { TreeMaintenanceClick(); }); });
    QAction *close = nullptr;
    for (QAction *a : ToolBar1->actions())
        if (QWidget *w = ToolBar1->widgetForAction(a); w && w->objectName() == QLatin1String("ToolButtonClose"))
            close = a;
    ToolBar1->insertWidget(close, ToolButtonBOMTREE);
    // The weight of a finished line follows its item and quantity (the
    // theoretical weight); the user may type another.
    connect(dsDetail, &DataSource::dataChanged, this, [this](Field *changed) {
        if (!changed || !qryMaster->isEditing() || !qryDetail->isEditing())
            return;
        const QString name = changed->fieldName().toUpper();
        if (name == QLatin1String("GOODSID") || name == QLatin1String("UNITQTY"))
            runGuarded([this] { fillWeight(*qryDetail); });
    });
    editingChanged(qryMaster->isEditing());
}

void TFormQGDBILL::fillWeight(DataSet &line)
{
    // From the item itself: the line's calculated copy may still be the old item's.
    DataSet *goods = DmData ? DmData->Look_goods : nullptr;
    const QString id = line.fieldValue(QStringLiteral("GOODSID")).toString();
    if (!goods || !goods->isActive() || id.trimmed().isEmpty() || !goods->locate(QStringLiteral("GOODSID"), id))
        return;
    const Field *rate = goods->findField(QStringLiteral("RATE"));
    if (!rate || rate->isNull())
        return;
    const WideDecimal weight = WideDecimal::fromDouble(rate->asFloat()).shifted(-3)
                               * WideDecimal(Decimal::fromVariant(line.fieldValue(QStringLiteral("UNITQTY"))));
    line.setFieldValue(QStringLiteral("QUANTITY"), QVariant::fromValue(Money::round(weight, 4)));
}

void TFormQGDBILL::editingChanged(bool editing)
{
    TFormThreeTableMB::editingChanged(editing);
    for (QWidget *w : std::as_const(m_headerEditors))
        w->setEnabled(editing);
    for (const char *name : {"Button4", "Button5", "Button6"})
        if (auto *b = findChild<QWidget *>(QLatin1String(name)))
            b->setEnabled(editing);
}

void TFormQGDBILL::newLine(DataSet &lines)
{
    TFormThreeTableMB::newLine(lines);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
}

void TFormQGDBILL::TogglePriceType()
{
    if (!qryMaster->isEditing() || isEmptyList(qryDetail))
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    const Field *type = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    qryDetail->setFieldValue(QStringLiteral("PRICETYPE"), !type->isNull() && type->asInteger() == 1 ? 0 : 1);
}

void TFormQGDBILL::ActionEditExecute()
{
    BeforeEditBill();
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    if (qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记帐不能修改！"));
    TFormThreeTableMB::ActionEditExecute();
}

void TFormQGDBILL::saveBill()
{
    // Material lines without an item go first.
    if (qrySDetail->isActive()) {
        if (qrySDetail->isEditing())
            qrySDetail->post();
        for (int row = qrySDetail->recordCount() - 1; row >= 0; --row) {
            qrySDetail->setRecNo(row);
            if (qrySDetail->fieldValue(QStringLiteral("GOODSID")).toString().isEmpty())
                qrySDetail->deleteRecord();
        }
    }
    TFormThreeTableMB::saveBill();
}

void TFormQGDBILL::ActionAccountExecute()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以记帐"));
    if (qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记帐，不能重复记帐"));
    DBOperation1->TallyBillDouble2();
    DBOperation1->RefreshDataSet(qrySDetail);
}

void TFormQGDBILL::ToolButton2Click()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以取消记帐"));
    DBOperation1->CancelTallyDouble();
    DBOperation1->RefreshDataSet(qrySDetail);
}

void TFormQGDBILL::ToolButtonDataToClick()
{
    if (qryMaster->isEditing())
        return;
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以生成"));
    if (qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记账，不能生成"));
    const QString code = qryMaster->fieldValue(QStringLiteral("CODE")).toString().trimmed();
    if (!Global->Dialog.AskYesNo(QStringLiteral("生成此") + code + QStringLiteral("单据的材料表吗？"), ApplicationTitle()))
        return;
    try {
        StoredProc call(DBOperation1->AConnection, QStringLiteral("CREAT_QGD"));
        call.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20,
                      qryMaster->fieldValue(QStringLiteral("BILLID")));
        call.addParam(QStringLiteral("@flagreturn"), ParamDirection::Output, QMetaType::Short);
        call.execProc();
    } catch (const std::exception &) {
        Global->Dialog.ShowInformation(QStringLiteral("生成失败！"));
        return;
    }
    DBOperation1->CloseDataSet(qrySDetail);
    DBOperation1->OpenDataSet(qrySDetail);
    // A finished item no material was found for is the user's next step.
    const QStringList missing = piecesWithoutMaterial();
    if (missing.isEmpty()) {
        Global->Dialog.ShowInformation(QStringLiteral("生成完毕！"));
        return;
    }
    if (PageControl2)
        PageControl2->setCurrentIndex(1);
    Global->Dialog.ShowWarning(QStringLiteral("材料表已生成，但以下成品没有可切割的材料：\n") + missing.join(QLatin1Char('\n'))
                               + QStringLiteral("\n\n请在【钢材档案资料】的“切割专用”页填写这些成品及其材料的规格、长度、宽度，"
                                                "再点【树型结构维护】，然后重新生成材料表；也可以点【修改】手工填写材料。"));
}

QStringList TFormQGDBILL::piecesWithoutMaterial()
{
    QStringList pieces;
    if (!qrySDetail->isActive())
        return pieces;
    const DataSet::Bookmark where = qrySDetail->bookmark();
    for (qrySDetail->first(); !qrySDetail->eof(); qrySDetail->next())
        if (qrySDetail->fieldValue(QStringLiteral("GOODSID")).toString().trimmed().isEmpty())
            pieces << (qrySDetail->fieldValue(QStringLiteral("Cheng_GoodsName")).toString().trimmed() + QLatin1Char(' ')
                       + qrySDetail->fieldValue(QStringLiteral("Cheng_Specname")).toString().trimmed())
                          .trimmed();
    if (qrySDetail->bookmarkValid(where))
        qrySDetail->gotoBookmark(where);
    return pieces;
}

void TFormQGDBILL::TreeMaintenanceClick()
{
    SqlCommand command(DBOperation1->AConnection, QStringLiteral("exec  MRP_MAKEBOMTREE "));
    command.execute();
    Global->Dialog.ShowInformation(QStringLiteral("树型结构维护完毕"));
}

void TFormQGDBILL::ToolButtonSearchClick()
{
    if (!DBOperation1->FindBill())
        return;
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        ds->disableControls();
    for (DataSet *ds : {qrySDetail, qryDetail, qryMaster})
        DBOperation1->CloseDataSet(ds);
    qryMaster->setSql(DBOperation1->qryMasterSQLFIND);
    qryDetail->setSql(DBOperation1->qryDetailSQLFIND);
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        DBOperation1->OpenDataSet(ds);
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        ds->enableControls();
    DBOperation1->SetBillControls();
}

void TFormQGDBILL::ButtonFINDClick()
{
    if (qryMaster->isEditing())
        SelectStoreGoods(qryDetail);
}

void TFormQGDBILL::Button6Click()
{
    if (qryMaster->isEditing())
        SelectStoreGoods(qrySDetail);
}
