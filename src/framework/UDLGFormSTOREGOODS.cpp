/*
 * Shows a modal picker of steel items, with the stock per store of the item under the cursor and
 * two amounts to enter. Filter values go from the widgets into m_filters, are turned by
 * GoodsFilterWhere into WHERE text with bound values, and end in the goods query, whose current
 * row drives the store query. Both queries stay closed until filter() runs, which happens at the
 * latest when the dialog is shown. A caller either reads the choice after execPick() returns true,
 * or sets a target so that each press of the add button writes one line while the dialog stays
 * open.
 */
#include "UDLGFormSTOREGOODS.h"
#include "database/stock/StockCalls.h"

#include "core/GoodsOrder.h"
#include "core/UDmData.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/DecimalEdit.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// When set, it stands in for exec() in execPick() and must return a dialog code; QDialog::Accepted
// counts as a pick.
std::function<int(TDLGFormSTOREGOODS &)> TDLGFormSTOREGOODS::execHook;

namespace {

// Indexed by GoodsFilters::Filter, as are the captions below, so the enum and both arrays change
// together. These names are pasted into the SQL text and must stay constants; only the values are
// bound.
const char *const kFilterColumns[GoodsFilters::Count] = {"Lcode", "CODE", "NAME", "modelNAME", "SPECname", "MAKEAREA"};
const char *const kFilterCaptions[GoodsFilters::Count] = {"钢材类别", "钢材编码", "钢材名称", "钢材材质", "钢材规格", "钢材产地"};

} // namespace

// Adds one parameter to params per filter in use, named after its index. With only Code ticked and
// "12" typed, the text gains "AND CODE LIKE :F1 ESCAPE '!'" and params gains F1. The opening 1=1
// lets each condition start with AND, and leaves a valid clause when no filter applies.
QString GoodsFilterWhere(const GoodsFilters &filters, QVariantMap *params)
{
    QString where = QStringLiteral(" where  1=1 ");
    for (int i = 0; i < GoodsFilters::Count; ++i) {
        const QString &text = filters.text[i];
        if (!filters.ticked[i] || text.trimmed().isEmpty())
            continue;
        // The category takes the categories below it: their dotted codes
        // begin with its code.
        const LikeMatch match = i == GoodsFilters::Category ? LikeMatch::Prefix : LikeMatch::Contains;
        const QString param = QStringLiteral("F%1").arg(i);
        where += QStringLiteral("  AND  %1 LIKE :%2 ESCAPE '!'").arg(QLatin1String(kFilterColumns[i]), param);
        params->insert(param, LikePattern(text, match));
    }
    // The test is <>0, so an item with a negative quantity is listed too.
    if (filters.stockOnly)
        where += QStringLiteral("  AND  GoodsID in (Select GOODsID from Store_GoodsID_YUE where EQTY <>0 )");
    return where;
}

TDLGFormSTOREGOODS::TDLGFormSTOREGOODS(SqlConnection *connection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (!connection && DmData)
        connection = DmData->cntRemote;
    setWindowTitle(QStringLiteral("选择钢材"));
    ADOQueryGOODSM = new DataSet(connection, QString(), this);
    ADOQueryGOODSM->setReadOnly(true);
    // These are the column aliases of the SELECT in filter(), not the names in GOODS; rename them
    // in both places.
    ADOQueryGOODSM->setRowOrder(GoodsOrder(QStringLiteral("GOODSNAME"), QStringLiteral("SPECNAME"), QStringLiteral("GoodsCode")));
    m_goodsSource = new DataSource(ADOQueryGOODSM, this);
    // The stores the item is on hand in now: the first is where a pick
    // lands unless the user chooses another, so a store that held it once
    // and is empty now is not offered.
    ADOQuerySTORED = new DataSet(connection,
                                 QStringLiteral(" SELECT STOREID, GOODSID FROM GOODSINIT WHERE GOODSID=:GOODSID "
                                                "AND YYYYMM = (SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM') "
                                                "AND (EMQTY <> 0 OR EQTY <> 0) ORDER BY STOREID"), this);
    // Supplies :GOODSID from the current goods row, so moving in the goods list changes the stores
    // shown.
    ADOQuerySTORED->setMasterSource(m_goodsSource);
    // The query selects only the two keys; the name and both amounts are calculated per row as
    // text. EQTY here is that text, not the GOODSINIT column tested in the WHERE.
    ADOQuerySTORED->addCalculatedField(QStringLiteral("STORENAME"), FieldType::String, 20);
    ADOQuerySTORED->addCalculatedField(QStringLiteral("MQTY"), FieldType::String, 20);
    ADOQuerySTORED->addCalculatedField(QStringLiteral("EQTY"), FieldType::String, 20);
    ADOQuerySTORED->onCalcFields = [](DataSet &ds) {
        if (!DmData)
            return;
        ds.fieldByName(QStringLiteral("STORENAME"))
            ->setAsString(DmData->GetStoreName(ds.fieldByName(QStringLiteral("STOREID"))->asString()));
        DmData->FillStoreQty(&ds);
    };

    auto *filtersBox = new QGridLayout;
    // Three filters per row, each taking three grid columns: tick box, text and a spare one.
    // Filter 4 lands in row 1, columns 3 and 4. The category button uses the spare column 2 of row
    // 0, and the stock box sits in column 9, past the last group.
    for (int i = 0; i < GoodsFilters::Count; ++i) {
        m_checks[i] = new QCheckBox(QString::fromUtf8(kFilterCaptions[i]), this);
        m_texts[i] = new QLineEdit(this);
        filtersBox->addWidget(m_checks[i], i / 3, (i % 3) * 3);
        filtersBox->addWidget(m_texts[i], i / 3, (i % 3) * 3 + 1);
    }
    // The box shows the category's name while the filter needs its code, so typing here could not
    // change the filter; only the button beside it does.
    m_texts[GoodsFilters::Category]->setReadOnly(true);
    auto *pickCategory = new QPushButton(QStringLiteral(":::"), this);
    filtersBox->addWidget(pickCategory, 0, 2);
    m_stockOnly = new QCheckBox(QStringLiteral("只显示库存不为0的钢材"), this);
    filtersBox->addWidget(m_stockOnly, 1, 9);
    auto *filterButton = new QPushButton(QStringLiteral("过滤"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    m_add = new QPushButton(QStringLiteral("添加到单据"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {filterButton, ok, cancel, m_add})
        buttons->addWidget(b);
    auto *top = new QHBoxLayout;
    top->addLayout(filtersBox, 1);
    top->addLayout(buttons);

    auto *goodsGrid = new DataGrid(this);
    goodsGrid->setColumnList({QStringLiteral("GoodsCode\t10\t钢材编号"), QStringLiteral("GOODSNAME\t20\t钢材名称"),
                              QStringLiteral("SPECNAME\t16\t钢材规格"), QStringLiteral("LSRATE\t13\t单重(公斤)"),
                              QStringLiteral("DSPRICETax\t16\t销售价含税(吨)"), QStringLiteral("UNIT\t4\t单位"),
                              QStringLiteral("MAKEAREA\t10\t产地"), QStringLiteral("MODELNAME\t10\t材质"),
                              QStringLiteral("MQTYSPRICE\t21\t销售价(每数量单位)")});
    goodsGrid->setEditable(false);
    goodsGrid->setDataSet(ADOQueryGOODSM);
    auto *storeGrid = new DataGrid(this);
    storeGrid->setColumnList({QStringLiteral("STORENAME\t10\t仓库名称"), QStringLiteral("MQTY\t10\t数量"),
                              QStringLiteral("EQTY\t10\t重量(吨)")});
    storeGrid->setEditable(false);
    storeGrid->setDataSet(ADOQuerySTORED);
    for (DataGrid *g : {goodsGrid, storeGrid}) {
        g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(g->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    }
    // Quantities and weights to the columns' six decimals.
    m_pieces = new DecimalEdit(Decimal::Scale, this);
    m_weight = new DecimalEdit(Decimal::Scale, this);
    m_pieces->setObjectName(QStringLiteral("edPieceQty"));
    m_weight->setObjectName(QStringLiteral("edWeight"));
    auto *amounts = new QGridLayout;
    amounts->addWidget(new QLabel(QStringLiteral("数量："), this), 0, 0);
    amounts->addWidget(m_pieces, 0, 1);
    amounts->addWidget(new QLabel(QStringLiteral("重量："), this), 1, 0);
    amounts->addWidget(m_weight, 1, 1);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addLayout(amounts);
    rightColumn->addWidget(storeGrid);
    auto *body = new QHBoxLayout;
    body->addWidget(goodsGrid, 3);
    body->addLayout(rightColumn, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body);

    connect(filterButton, &QPushButton::clicked, this, &TDLGFormSTOREGOODS::filter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &TDLGFormSTOREGOODS::addToBill);
    connect(pickCategory, &QPushButton::clicked, this, &TDLGFormSTOREGOODS::chooseCategory);
    // This box reruns the list at once; the ticks and texts wait for the filter button.
    connect(m_stockOnly, &QCheckBox::toggled, this, &TDLGFormSTOREGOODS::filter);
}

Decimal TDLGFormSTOREGOODS::pieceQty() const { return m_pieces->value(); }
Decimal TDLGFormSTOREGOODS::weight() const { return m_weight->value(); }

void TDLGFormSTOREGOODS::setAmounts(const Decimal &pieces, const Decimal &weight)
{
    m_pieces->setValue(pieces);
    m_weight->setValue(weight);
}

void TDLGFormSTOREGOODS::hideAddButton() { m_add->hide(); }

bool TDLGFormSTOREGOODS::execPick()
{
    return (execHook ? execHook(*this) : exec()) == QDialog::Accepted;
}

void TDLGFormSTOREGOODS::showEvent(QShowEvent *event)
{
    // filter() is called directly here, so sender() is null and the values a caller put into
    // filters() are used as they stand.
    QDialog::showEvent(event);
    filter();
}

void TDLGFormSTOREGOODS::readFilterBoxes()
{
    // The category's text is skipped because its box holds the name; copying it would overwrite
    // the code set by chooseCategory().
    for (int i = 0; i < GoodsFilters::Count; ++i) {
        m_filters.ticked[i] = m_checks[i]->isChecked();
        if (i != GoodsFilters::Category)
            m_filters.text[i] = m_texts[i]->text();
    }
    m_filters.stockOnly = m_stockOnly->isChecked();
}

void TDLGFormSTOREGOODS::filter()
{
    // sender() is set only when a signal started this slot. Reading the boxes on a direct call
    // would replace filters preset by the caller with the state of untouched widgets.
    if (sender())
        readFilterBoxes();
    SqlConnection *connection = ADOQueryGOODSM->connection();
    // Runs only when the stock condition will be part of the query, and before that query is
    // opened.
    if (m_filters.stockOnly)
        StockCall::RefreshStockTotals.call(*connection);
    QVariantMap params;
    const QString where = GoodsFilterWhere(m_filters, &params);
    // The store query hangs on the goods row, so it closes first and opens last. Parameters are
    // set after setSql() because they belong to the new text.
    ADOQuerySTORED->close();
    ADOQueryGOODSM->close();
    ADOQueryGOODSM->setSql(
        QStringLiteral(" SELECT GOODSID, MQTYSPRICE, DSPRICETax, CODE AS GoodsCode, NAME AS GOODSNAME, SPECNAME, "
                       "RATE AS LSRATE, UNIT, MAKEAREA, modelNAME AS MODELNAME FROM GOODS ")
        + where + QStringLiteral(" ORDER BY  name,SPECname,QieChangDu,QieKuanDu,code "));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ADOQueryGOODSM->setParam(it.key(), it.value());
    ADOQueryGOODSM->open();
    ADOQuerySTORED->open();
}

void TDLGFormSTOREGOODS::chooseCategory()
{
    // The code goes into the filter and the name into the box. The list is not rerun and the tick
    // is not touched, so the choice takes effect at the next filter run, and only with the
    // category ticked.
    const QString code = PickKey(SelectGoodsType);
    m_filters.text[GoodsFilters::Category] = code;
    m_texts[GoodsFilters::Category]->setText(code.isEmpty() || !DmData ? QString() : DmData->GetGoodsTypeName(code));
}

QString TDLGFormSTOREGOODS::categoryName() const { return m_texts[GoodsFilters::Category]->text(); }

void TDLGFormSTOREGOODS::addToBill()
{
    // Without a target line set, or with no item listed, there is nothing to write.
    if (!m_target || ADOQueryGOODSM->isEmpty())
        return;
    // Fills the target's current line, so the target must already stand on the line meant for this
    // pick. The append below then leaves it on a new line for the next press.
    WriteGoodsPick(m_target, ADOQueryGOODSM, ADOQuerySTORED, pieceQty(), weight());
    // The next line: the filled one joins the bill's pending changes.
    m_target->append();
}
