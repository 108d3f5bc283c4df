#include "UFormXSDDBILL.h"

#include "TradeBill.h"
#include "TradeLineMath.h"

#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/UFormSingleTable.h"
#include "platform/Exceptions.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using TradeBill::text;

namespace {

const QString Master = QStringLiteral("STOREXSDDM");

const QStringList ListColumns{
    QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
    QStringLiteral("CLIENTNAME\t16\t客户\tT"),     QStringLiteral("SFLAG\t6\t终止执行\tT"),
    QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),
    QStringLiteral("INVOICENAME\t8\t发票类型\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
    QStringLiteral("BUMENNAME\t10\t部门名称\tT"),  QStringLiteral("EMPNAME\t8\t业务员\tT"),
    QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
};

void calculateMaster(DataSet &master)
{
    if (DmData) {
        DmData->FillClientFields(&master);
        // The order keeps its store where the delivery keeps the pay method.
        master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetStoreName(text(&master, "PAYTYPEID")));
    }
    TradeBill::calculateInvoiceAndFreight(master);
}

} // namespace

BillDeclaration TFormXSDDBILL::bill()
{
    BillDeclaration b;
    b.formName = QStringLiteral("FormXSDDBILL");
    b.title = QStringLiteral("销售订单");
    b.masterTable = Master;
    b.detailTable = QStringLiteral("STOREXSDDD");
    b.prefix = QStringLiteral("XD");
    b.inOutFlag = -1;
    b.lineColumns = TradeBill::lineColumns(Freight::Side::Sales);
    b.listColumns = ListColumns;
    b.masterCalcFields = TradeBill::masterCalcFields({QStringLiteral("ClientCONTATOR"), QStringLiteral("ClientPHONE"),
                                                     QStringLiteral("PAYTYPENAME"), QStringLiteral("INVOICENAME")});
    b.lineCalcFields = TradeLineMath::calculatedFields(true);
    b.masterCalc = calculateMaster;
    b.lineCalc = [](DataSet &lines) { TradeLineMath::calculate(lines, true); };
    return b;
}

TFormXSDDBILL::TFormXSDDBILL(QWidget *parent)
    : TFormDoubleTable2011(bill(), parent)
{
    qryStore = new DataSet(this);
    qryStore->setObjectName(QStringLiteral("qryStore"));
    qryStore->setConnection(DmData ? DmData->cntRemote : nullptr);
    qryStore->setSql(QStringLiteral("select * from Store where liuhFlag=1"));
    if (DmData)
        runGuarded([this] { qryStore->open(); });

    buildHeader();
    freight = new TradeBill::FreightTotals(this, Freight::Side::Sales);
    m_editButtons << addLineButton("ButtonFenTan", QStringLiteral("按重量分摊运费"), [this] { ButtonFenTanClick(); });
    m_terminate = addLineButton("Buttonzhongz", QStringLiteral("终止执行"), [this] { ButtonzhongzClick(); });

    auto *account = findChild<QAction *>(QStringLiteral("ActionAccount"));
    disconnect(account, &QAction::triggered, this, nullptr);
    connect(account, &QAction::triggered, this, [this] { runGuarded([this] { ActionAccountExecute(); }); });

    const DataSet::Event masterInsert = qryMaster->afterInsert;
    qryMaster->afterInsert = [this, masterInsert](DataSet &ds) {
        if (masterInsert)
            masterInsert(ds);
        ds.setFieldValue(QStringLiteral("YunFeiZhiFuFX"), Freight::WePay);
        ds.setFieldValue(QStringLiteral("PAYTYPEID"),
                         qryStore->isActive() && !qryStore->isEmpty() ? QVariant(text(qryStore, "STOREID")) : QVariant());
    };
    const DataSet::Event lineInsert = qryDetail->afterInsert;
    qryDetail->afterInsert = [lineInsert](DataSet &ds) {
        if (lineInsert)
            lineInsert(ds);
        TradeLineMath::applyNewLineDefaults(ds, DmData ? GetPurchaseTaxRate() : 0.0);
    };
    const DataSet::Event lineOpen = qryDetail->afterOpen;
    qryDetail->afterOpen = [this, lineOpen](DataSet &ds) {
        if (lineOpen)
            lineOpen(ds);
        if (Field *goods = ds.findField(QStringLiteral("GOODSID")))
            goods->onChange = [this](Field &) { goodsChanged(); };
    };
    if (qryDetail->isActive() && qryDetail->afterOpen)
        qryDetail->afterOpen(*qryDetail);
    connect(dsMaster, &DataSource::stateChanged, this, [this] { masterStateChanged(); });
    masterStateChanged();
}

void TFormXSDDBILL::buildHeader()
{
    TradeBill::HeaderRows rows(Panel7, dsMaster);
    QHBoxLayout *client = rows.row();
    wwDBLookupClient = rows.lookup(client, QStringLiteral("客户："), "wwDBLookupClient",
                                   DmData ? DmData->LOOK_VIEWCLIENT : nullptr, QStringLiteral("CLIENTID"),
                                   QStringLiteral("CLIENTID"), QStringLiteral("NAME"))
                           .second;
    connect(wwDBLookupClient, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            DataSet *list = DmData ? DmData->LOOK_VIEWCLIENT : nullptr;
            if (!list || !qryMaster->isEditing() || index < 0 || index >= list->recordCount())
                return;
            qryMaster->setFieldValue(QStringLiteral("ClientFlag"),
                                     list->rowValue(index, list->fieldByName(QStringLiteral("CLIENTFlag"))->index()));
        });
    });
    rows.pickEdit(client, QStringLiteral("客户名称："), "wwDBComboDlg1", QStringLiteral("CLIENTNAME"),
                  [this] { runGuarded([this] { wwDBComboDlg1CustomDlg(); }); });
    // Set by the terminate command alone.
    rows.check(client, QStringLiteral("终止执行："), "wwCheckBox1", QStringLiteral("SFLAG"))->setEnabled(false);

    QHBoxLayout *invoice = rows.row();
    rows.lookup(invoice, QStringLiteral("发票类型："), "wwDBLookupInvoiceType", DmData ? DmData->LOOK_INvoiceTYPE : nullptr,
                QStringLiteral("INVOICEFLAG"), QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
    rows.editable << rows.check(invoice, QStringLiteral("要票"), "wwCheckBox3", QStringLiteral("YaoPiaoFlag"));
    rows.edit(invoice, QStringLiteral("原始单号："), "wwDBEditOldCode", QStringLiteral("OLDBILLCODE"));
    m_masterControls = rows.editable;
}

void TFormXSDDBILL::masterStateChanged()
{
    const bool editing = qryMaster->isEditing();
    for (QWidget *w : m_masterControls)
        w->setEnabled(editing);
    for (QWidget *w : m_editButtons)
        w->setEnabled(editing);
    m_terminate->setEnabled(!editing);
    freight->panel()->setEditing(editing);
}

void TFormXSDDBILL::goodsChanged()
{
    if (!qryMaster->isEditing() || !DmData)
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    DmData->FillSalesPrice(qryDetail);
    DataSet *goods = DmData->Look_goods;
    const QString id = qryDetail->fieldByName(QStringLiteral("GOODSID"))->asString();
    if (goods && goods->isActive() && goods->locate(QStringLiteral("GOODSID"), id))
        qryDetail->setFieldValue(QStringLiteral("SpecNameD"), text(goods, "SPECNAME"));
}

void TFormXSDDBILL::wwDBComboDlg1CustomDlg()
{
    if (qryMaster->isEditing())
        SelectClientView(qryMaster, QStringLiteral("CLIENTID"));
}

void TFormXSDDBILL::BeforeSaveBill()
{
    freight->checkShares();
    TradeBill::checkMinimumSalesPrices(qryDetail);
}

void TFormXSDDBILL::askLineQuestions()
{
    TradeBill::askSalesLineQuestions(qryDetail, [this] { return text(qryDetail, "GoodsName"); });
}

void TFormXSDDBILL::ActionAccountExecute()
{
    askLineQuestions();
    TFormDoubleTable2011::ActionAccountExecute();
}
