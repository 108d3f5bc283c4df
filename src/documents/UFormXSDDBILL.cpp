#include "UFormXSDDBILL.h"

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

namespace {

const QString Master = QStringLiteral("STOREXSDDM");

double number(const DataSet *ds, const char *field)
{
    const Field *f = ds->isActive() && ds->recNo() >= 0 ? ds->findField(QLatin1String(field)) : nullptr;
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

QString text(const DataSet *ds, const char *field)
{
    const Field *f = ds->isActive() && ds->recNo() >= 0 ? ds->findField(QLatin1String(field)) : nullptr;
    return f ? f->asString() : QString();
}

// Runs job on every line, the current line and the grid kept.
void forEachLine(DataSet *lines, const std::function<void()> &job)
{
    if (!lines->isActive() || lines->isEmpty())
        return;
    const DataSet::Bookmark where = lines->bookmark();
    lines->disableControls();
    const auto restore = [&] {
        if (lines->bookmarkValid(where))
            lines->gotoBookmark(where);
        lines->enableControls();
    };
    try {
        for (lines->first(); !lines->eof(); lines->next())
            job();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

const QStringList LineColumns{
    QStringLiteral("T\t2\tT\tT"),
    QStringLiteral("STOREID\t6\t仓库编码\tF"),
    QStringLiteral("STORENAME\t10\t仓库名称\tT"),
    QStringLiteral("GOODSID\t10\t钢材编号\tF"),
    QStringLiteral("GOODSNAME\t12\t钢材名称\tT"),
    QStringLiteral("SPECNAME\t10\t规格\tT"),
    QStringLiteral("SpecNameD\t10\t规格D\tF"),
    QStringLiteral("ChangDuMi\t8\t长度(米)\tT"),
    QStringLiteral("ChanDi\t8\t产地\tF"),
    QStringLiteral("CaiZhi\t8\t材质\tF"),
    QStringLiteral("MAKEAREA\t8\t产地D\tT"),
    QStringLiteral("MODELNAME\t8\t材质D\tT"),
    QStringLiteral("JianShu\t6\t件数\tF"),
    QStringLiteral("Rate1\t6\t每件数量\tT"),
    QStringLiteral("LingTou\t6\t零头\tF"),
    QStringLiteral("UNITQTY\t8\t数量\tF"),
    QStringLiteral("UNIT\t4\t单位\tT"),
    QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"),
    QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),
    QStringLiteral("LSRATE\t8\t理算系数\tT"),
    QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT"),
    QStringLiteral("UNITPRICE\t9\t单价\tF"),
    QStringLiteral("PRICETYPENAME\t6\t计价类别\tF"),
    QStringLiteral("DISC\t7\t折扣比率\tF"),
    QStringLiteral("TAXRATE\t5\t税率\tF"),
    QStringLiteral("TAXJIN\t10\t税金\tT"),
    QStringLiteral("AMT\t11\t货款金额\tT"),
    QStringLiteral("TAXAMT\t11\t价税合计\tT"),
    QStringLiteral("YunFeiFT\t9\t运费分摊\tF"),
    QStringLiteral("MEMO\t12\t备注\tF"),
    QStringLiteral("USERNAME1\t10\t自定义列1\tT"),
    QStringLiteral("USERNAME2\t10\t自定义列2\tT"),
    QStringLiteral("DXSPrice\t9\t销售价(吨)\tT"),
    QStringLiteral("MXSPrice\t9\t销售价(数量)\tT"),
    QStringLiteral("MiZhong\t8\t米重(公斤)\tT"),
    QStringLiteral("ZongLen\t8\t总长度(米)\tF"),
};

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
    master.setFieldValue(QStringLiteral("INVOICENAME"),
                         TDmData::GetInvoiceTypeName(master.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
    Freight::calculateMaster(master);
}

void ask(const QString &question)
{
    if (!Global->Dialog.AskYesNo(question, ApplicationTitle()))
        throw SilentAbort();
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
    b.lineColumns = LineColumns;
    b.listColumns = ListColumns;
    b.masterCalcFields = Freight::masterCalcFields()
                         + QList<QPair<QString, FieldType>>{{QStringLiteral("ClientCONTATOR"), FieldType::String},
                                                            {QStringLiteral("ClientPHONE"), FieldType::String},
                                                            {QStringLiteral("PAYTYPENAME"), FieldType::String},
                                                            {QStringLiteral("INVOICENAME"), FieldType::String}};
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
    if (SystemInfo.LoginUserID == QLatin1String("0001") || GetMinPriceAlarm().trimmed() != QLatin1String("1"))
        return;
    forEachLine(qryDetail, [this] {
        const double minimum = number(qryDetail, "DMINSPRICE");
        if (qryDetail->fieldByName(QStringLiteral("PRICETYPE"))->asInteger() == TradeLineMath::PerTonne
            && minimum != 0 && number(qryDetail, "UNITPRICE") < minimum)
            AbortWithWarning(QStringLiteral("此") + text(qryDetail, "GoodsName")
                             + QStringLiteral(" 销售单价不能小于最低销售价,不能保存单据"));
    });
}

void TFormXSDDBILL::askLineQuestions()
{
    const bool weights = GetWeightLimitAlarm().trimmed() == QLatin1String("1");
    const bool prices = GetMinPriceAlarm().trimmed() == QLatin1String("1");
    if (!weights && !prices)
        return;
    forEachLine(qryDetail, [&] {
        const QString item = text(qryDetail, "GoodsName");
        const double pieces = number(qryDetail, "UNITQTY");
        const double tonnes = number(qryDetail, "QUANTITY");
        const double maxRate = number(qryDetail, "MaxRate");
        const double minRate = number(qryDetail, "MinRate");
        const bool theoretical = number(qryDetail, "LSRATE") != 0;
        if (weights && theoretical && maxRate != 0 && tonnes > pieces * maxRate)
            ask(QStringLiteral("此") + item + QStringLiteral("吨数高于理论重量限定值, 是否继续记账？"));
        if (weights && theoretical && minRate != 0 && pieces * minRate > tonnes)
            ask(QStringLiteral("此") + item + QStringLiteral("吨数低于理论重量限定值, 是否继续记账？"));
        const double minimum = number(qryDetail, "DMINSPRICE");
        const Field *tonnePrice = qryDetail->findField(QStringLiteral("DunPrice"));
        if (prices && minimum != 0 && tonnePrice && !tonnePrice->isNull() && minimum > tonnePrice->asFloat())
            ask(QStringLiteral("此") + item + QStringLiteral("吨价格低于最低售货价, 是否继续记账？"));
    });
}

void TFormXSDDBILL::ActionAccountExecute()
{
    askLineQuestions();
    TFormDoubleTable2011::ActionAccountExecute();
}
