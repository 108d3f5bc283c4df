/*
 * Shows one steel item with its stock per store, its latest purchase and sales lines and its
 * reference prices. The goods query is the master: the three list queries take their GOODSID from
 * its current row through m_goodsSource, so they need it open first. The constructor only builds
 * the data sets and widgets; ToolButton5Click runs the queries, and showValues then copies the
 * goods row into the read-only boxes. present() loads before the window opens, while showEvent
 * loads only if nothing has been loaded yet.
 */
#include "UDLGFormGOODSPRICE.h"

#include "core/FormRegistry.h"
#include "core/UDmData.h"
#include "database/BillKinds.h"
#include "core/syspublic.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// One hook shared by all instances; when it is set, present() calls it after the load in place of
// the modal loop.
std::function<int(TDLGFormGOODSPRICE &)> TDLGFormGOODSPRICE::execHook;

namespace {

// Each name here is both a calculated field of the goods query and the field of a box on one of
// the two pages. A name changed in one place only leaves its box blank.
const char *const Prices[] = {
    "DXSTOPPRICE", "DXSDOWNPRICE", "DXSAVGPRICE", "MXSTOPPRICE", "MXSDOWNPRICE", "MXSAVGPRICE",
    "DCGTOPPRICE", "DCGDOWNPRICE", "DCGAVGPRICE", "MCGTOPPRICE", "MCGDOWNPRICE", "MCGAVGPRICE",
};

// The null test has to come first: a null variant converts to 0 and would otherwise read as 数量.
// Codes other than 0 and 1 give an empty text.
QString priceTypeName(const QVariant &type)
{
    if (type.isNull())
        return {};
    return type.toInt() == 1 ? QStringLiteral("重量") : type.toInt() == 0 ? QStringLiteral("数量") : QString();
}

// The line lists' columns; `partner` is the vendor or client column.
QStringList lineColumns(const char *partnerField, const char *partner, const char *qty, const char *weight)
{
    // partnerField must be one of the calculated names built in the constructor, VendorName or
    // CLIENTName. Captions go through fromUtf8 because they hold Chinese text, which QLatin1String
    // would garble; field names are plain ASCII.
    return {QStringLiteral("BILLDATE\t10\t日期\tT"),
            QStringLiteral("CODE\t14\t单号\tT"),
            QStringLiteral("%1\t14\t%2\tT").arg(QLatin1String(partnerField), QString::fromUtf8(partner)),
            QStringLiteral("unitprice\t9\t单价\tT"),
            QStringLiteral("PRICETYPENAME\t6\t计价类别\tT"),
            QStringLiteral("UNITQTY\t8\t%1\tT").arg(QString::fromUtf8(qty)),
            QStringLiteral("UNIT\t4\t单位\tT"),
            QStringLiteral("QUANTITY\t9\t%1\tT").arg(QString::fromUtf8(weight)),
            QStringLiteral("AMT\t10\t金额\tT"),
            QStringLiteral("STORENAME\t10\t仓库名称\tT"),
            QStringLiteral("chandi\t8\t产地D\tT"),
            QStringLiteral("caizhi\t8\t材质D\tT"),
            QStringLiteral("MEMO\t12\t备注\tT")};
}

} // namespace

// The window flags ask for a title but no close button, so the dialog brings its own 关闭 button.
TDLGFormGOODSPRICE::TDLGFormGOODSPRICE(const QString &goodsId, SqlConnection *connection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_goodsId(goodsId)
{
    // A connection given by the caller wins; otherwise the data module's is used, and without a
    // data module it stays null.
    if (!connection && DmData)
        connection = DmData->cntRemote;
    setWindowTitle(QStringLiteral("价格与库存信息参考"));

    // The goods query starts without SQL; ToolButton5Click supplies it. The calculated fields are
    // declared here, before the first open.
    ADOQueryGOODS = new DataSet(connection, QString(), this);
    ADOQueryGOODS->setReadOnly(true);
    for (const char *price : Prices)
        ADOQueryGOODS->addCalculatedDecimal(QLatin1String(price), 6);
    ADOQueryGOODS->addCalculatedField(QStringLiteral("STOREMQTY"), FieldType::String, 30);
    ADOQueryGOODS->addCalculatedField(QStringLiteral("STOREDQTY"), FieldType::String, 30);
    ADOQueryGOODS->onCalcFields = [](DataSet &ds) {
        if (DmData)
            DmData->FillAllPrices(&ds);
    };
    // The lists below hang on this source, so it must exist before they are built.
    m_goodsSource = new DataSource(ADOQueryGOODS, this);

    // Builds one line list. Sorting by date and then by CODE, both descending, before LIMIT 10
    // gives the newest ten lines, with the higher code first on the same day. The bill type is put
    // into its own condition first, and the two-argument arg() then fills the view and that
    // condition in one pass.
    const auto lines = [&](const char *view, bool purchase) {
        auto *ds = new DataSet(connection,
                               QStringLiteral(" SELECT * FROM %1 WHERE GOODSID=:GOODSID%2 order by billdate desc, CODE desc "
                                              "LIMIT 10")
                                   .arg(QLatin1String(view),
                                        // the line views hold returns too; the reference shows receipts and sales
                                        QStringLiteral(" AND BILLTYPE = %1")
                                            .arg(BillKinds::tradeOf(purchase ? BillKind::Side::Purchase : BillKind::Side::Sales).code)),
                               this);
        ds->setReadOnly(true);
        ds->setMasterSource(m_goodsSource);
        // The prefix yields VendorName or CLIENTName, the same spelling that the lineColumns calls
        // below pass as partner column.
        const QString prefix = purchase ? QStringLiteral("Vendor") : QStringLiteral("CLIENT");
        for (const char *f : {"Name", "CONTATOR", "PHONE"})
            ds->addCalculatedField(prefix + QLatin1String(f), FieldType::String, 50);
        ds->addCalculatedField(QStringLiteral("STORENAME"), FieldType::String, 30);
        ds->addCalculatedField(QStringLiteral("PRICETYPENAME"), FieldType::String, 10);
        // purchase is captured by value because rows are calculated long after this builder has
        // returned.
        ds->onCalcFields = [purchase](DataSet &row) {
            row.setFieldValue(QStringLiteral("PRICETYPENAME"), priceTypeName(row.fieldValue(QStringLiteral("PRICETYPE"))));
            if (!DmData)
                return;
            row.setFieldValue(QStringLiteral("STORENAME"), DmData->GetStoreName(row.fieldValue(QStringLiteral("STOREID")).toString()));
            // A standard exception from the partner look-up is dropped, so the line still appears
            // with its price and quantity even if its partner fields stay blank.
            try {
                purchase ? DmData->FillVendorFields(&row) : DmData->FillClientFields(&row);
            } catch (const std::exception &) {
            }
        };
        return ds;
    };
    ADOQueryCG = lines("VIEWCGRKGOODSCODE", true);
    ADOQueryXS = lines("VIEWXSCKGOODSCODE", false);
    // DISTINCT gives one row per store however many GOODSINIT rows the item has there. The query
    // brings no amounts; FillStoreQty works on each row as it is calculated.
    ADOQuerySTORE = new DataSet(connection,
                                QStringLiteral(" SELECT  DISTINCT STOREID,GOODSID FROM GOODSINIT WHERE GOODSID=:GOODSID"), this);
    ADOQuerySTORE->setReadOnly(true);
    ADOQuerySTORE->setMasterSource(m_goodsSource);
    ADOQuerySTORE->addCalculatedField(QStringLiteral("STORENAME"), FieldType::String, 30);
    ADOQuerySTORE->addCalculatedField(QStringLiteral("MQTY"), FieldType::String, 20);
    ADOQuerySTORE->addCalculatedField(QStringLiteral("EQTY"), FieldType::String, 20);
    ADOQuerySTORE->onCalcFields = [](DataSet &row) {
        if (!DmData)
            return;
        row.setFieldValue(QStringLiteral("STORENAME"), DmData->GetStoreName(row.fieldValue(QStringLiteral("STOREID")).toString()));
        DmData->FillStoreQty(&row);
    };

    // --- the item and its stock per store ---
    auto *item = new QGridLayout;
    const struct
    {
        const char *caption;
        const char *field;
    } itemBoxes[] = {
        {"钢材编号", "CODE"},        {"钢材名称", "NAME"},           {"钢材规格", "SPECNAME"},
        {"材质", "modelNAME"},       {"产地", "MAKEAREA"},           {"库存数量", "STOREMQTY"},
        {"数量单位", "UNIT"},        {"库存重量(吨)", "STOREDQTY"},  {"库存上限(吨)", "TOPQTY"},
        {"库存下限(吨)", "DOWNQTY"}, {"最新吨价", "DNEWPRICE"},      {"最新数量价", "MQTYNEWPRICE"},
    };
    // Three label and box pairs go in a row. Entry 7, 库存重量(吨), lands in row 7 / 3 = 2 with its
    // label in column (7 % 3) * 2 = 2 and its box in column 3.
    int n = 0;
    for (const auto &b : itemBoxes) {
        item->addWidget(new QLabel(QString::fromUtf8(b.caption), this), n / 3, (n % 3) * 2);
        item->addWidget(box(QLatin1String(b.field)), n / 3, (n % 3) * 2 + 1);
        ++n;
    }
    auto *storeGrid = new DataGrid(this);
    storeGrid->setColumnList({QStringLiteral("STORENAME\t12\t仓库名称\tT"), QStringLiteral("MQTY\t10\t数量\tT"),
                              QStringLiteral("EQTY\t10\t重量(吨)\tT")});
    storeGrid->setDataSet(ADOQuerySTORE);
    storeGrid->setEditable(false);
    storeGrid->setFooterVisible(false);
    auto *top = new QHBoxLayout;
    top->addLayout(item, 3);
    top->addWidget(storeGrid, 2);

    // --- the two pages, switched by buttons ---
    Pages = new QStackedWidget(this);
    // Pages are appended in call order, so purchase becomes index 0 and sales index 1.
    // Button1Click and Button4Click rely on that order.
    const auto page = [&](DataSet *ds, const QStringList &columns, std::initializer_list<std::pair<const char *, const char *>> prices) {
        auto *w = new QWidget(Pages);
        auto *v = new QVBoxLayout(w);
        auto *grid = new DataGrid(w);
        grid->setColumnList(columns);
        grid->setDataSet(ds);
        grid->setEditable(false);
        grid->setFooterVisible(false);
        v->addWidget(grid, 1);
        auto *p = new QGridLayout;
        int i = 0;
        for (const auto &[caption, field] : prices) {
            p->addWidget(new QLabel(QString::fromUtf8(caption), w), i / 3, (i % 3) * 2);
            // box() makes the field a child of the dialog; adding this grid to the page's layout
            // moves it onto the page, so it is hidden and shown with it.
            p->addWidget(box(QLatin1String(field)), i / 3, (i % 3) * 2 + 1);
            ++i;
        }
        v->addLayout(p);
        Pages->addWidget(w);
        // A double-click only closes the dialog, with the same result as 关闭; no line is handed
        // back.
        connect(grid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    };
    page(ADOQueryCG, lineColumns("VendorName", "供应商", "采购数量", "采购重量(吨)"),
         {{"最高进价[吨价]", "DCGTOPPRICE"}, {"最低进价[吨价]", "DCGDOWNPRICE"}, {"平均进价[吨价]", "DCGAVGPRICE"},
          {"最高进价[数量价]", "MCGTOPPRICE"}, {"最低进价[数量价]", "MCGDOWNPRICE"}, {"平均进价[数量价]", "MCGAVGPRICE"}});
    page(ADOQueryXS, lineColumns("CLIENTName", "客户", "销售数量", "销售重量(吨)"),
         {{"最高销价[吨价]", "DXSTOPPRICE"}, {"最低销价[吨价]", "DXSDOWNPRICE"}, {"平均销价[吨价]", "DXSAVGPRICE"},
          {"最高销价[数量价]", "MXSTOPPRICE"}, {"最低销价[数量价]", "MXSDOWNPRICE"}, {"平均销价[数量价]", "MXSAVGPRICE"}});

    auto *purchase = new QPushButton(QStringLiteral("最近十次采购入库价格"), this);
    purchase->setDefault(true);
    auto *sales = new QPushButton(QStringLiteral("最近十次销售出库价格"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(purchase);
    buttons->addWidget(sales);
    buttons->addStretch();
    buttons->addWidget(close);
    connect(purchase, &QPushButton::clicked, this, &TDLGFormGOODSPRICE::Button1Click);
    connect(sales, &QPushButton::clicked, this, &TDLGFormGOODSPRICE::Button4Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(storeGrid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(Pages, 1);
    resize(960, 600);
}

// The key is upper-cased so that shown() finds the box whatever case it is given, while the object
// name keeps the spelling passed in. A second box for the same field would replace the first in
// m_boxes and no longer be filled.
QLineEdit *TDLGFormGOODSPRICE::box(const QString &field)
{
    auto *e = new QLineEdit(this);
    e->setReadOnly(true);
    e->setObjectName(field);
    m_boxes.insert(field.toUpper(), e);
    return e;
}

// A field without a box gives an empty string, the same as a box that shows nothing.
QString TDLGFormGOODSPRICE::shown(const QString &field) const
{
    const QLineEdit *e = m_boxes.value(field.toUpper());
    return e ? e->text() : QString();
}

void TDLGFormGOODSPRICE::ToolButton5Click()
{
    // The lists close before the goods query they depend on, so none is left open on a master that
    // is being replaced.
    for (DataSet *ds : {ADOQueryCG, ADOQueryXS, ADOQuerySTORE, ADOQueryGOODS})
        ds->close();
    ADOQueryGOODS->setSql(QStringLiteral(" SELECT  * FROM GOODS   where  GOODSID = :GOODSID ORDER BY  CODE"));
    ADOQueryGOODS->setParam(QStringLiteral("GOODSID"), m_goodsId);
    // The goods row must be there before the lists open, since their :GOODSID comes from it.
    ADOQueryGOODS->open();
    for (DataSet *ds : {ADOQueryCG, ADOQueryXS, ADOQuerySTORE})
        ds->open();
    showValues();
    // Set last, so a load that ended in an exception does not count as done and a later show tries
    // again.
    m_loaded = true;
}

void TDLGFormGOODSPRICE::showValues()
{
    // Without a goods row each box is cleared rather than keeping the values of an earlier load. A
    // missing or null field also shows as blank.
    const bool row = ADOQueryGOODS->isActive() && !ADOQueryGOODS->isEmpty();
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        const Field *f = row ? ADOQueryGOODS->findField(it.key()) : nullptr;
        QString text;
        if (f && !f->isNull())
            text = f->asString();
        it.value()->setText(text);
    }
}

void TDLGFormGOODSPRICE::Button1Click()
{
    Pages->setCurrentIndex(0);
}

void TDLGFormGOODSPRICE::Button4Click()
{
    Pages->setCurrentIndex(1);
}

// Each show returns to the purchase page. The load is skipped after present(), which has already
// done it, but runs here when the dialog is shown directly.
void TDLGFormGOODSPRICE::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Button1Click();
    if (!m_loaded)
        ToolButton5Click();
}

int TDLGFormGOODSPRICE::present()
{
    // A failing query stops the opening: the error reaches the caller and
    // the dialog is not shown.
    ToolButton5Click();
    return execHook ? execHook(*this) : exec();
}

void registerGoodsPriceInfo()
{
    // The first argument is the goods id; value(0) gives an empty string instead of failing when
    // there is none. No connection is passed, so the dialog uses the data module's.
    FormRegistry::registerCommand(QStringLiteral("ShowGoodsPriceInfo"), [](const QStringList &args) {
        TDLGFormGOODSPRICE dialog(args.value(0));
        dialog.present();
    });
}
