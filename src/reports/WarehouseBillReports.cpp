/*
 * Builds the line lists and per-item totals over stock-in, stock-out, count and transfer bills
 * from one shared form class. declaration() turns a kind and a shape into SQL pieces, columns and
 * titles; the form's constructor adds the calculated fields and filters and hands the result to
 * build(). Around a query, prepareQuery() refreshes the kept day totals, while calcFields() and
 * calcColumns() fill what the SQL does not select. The kind and shape tests in these places have
 * to agree, because a value filled in one needs its field declared in another.
 */
#include "WarehouseBillReports.h"

#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "database/DayTotals.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>

namespace {

using Kind = TFormWarehouseReportBase::Kind;
using Shape = TFormWarehouseReportBase::Shape;

// Calls the given TDmData look-up through a member pointer, so one helper serves stores,
// employees, departments and item categories. Without a data module the name is simply empty.
QString nameBy(QString (TDmData::*lookup)(const QString &), const QString &key)
{
    return DmData ? (DmData->*lookup)(key) : QString();
}

// Packs each field and title into one tab-separated text, for example CODE and 单据号 into CODE, 10,
// 单据号, T. A tab inside a title would therefore shift the parts after it. Titles are read as UTF-8,
// field names as Latin-1.
QStringList columnList(std::initializer_list<std::pair<const char *, const char *>> columns)
{
    QStringList list;
    // Both texts go into a single arg() call, which replaces the markers in one pass, so a percent
    // sign in a title is not taken for a marker.
    for (const auto &[field, title] : columns)
        list << QStringLiteral("%1\t10\t%2\tT").arg(QLatin1String(field), QString::fromUtf8(title));
    return list;
}

// What the forms of one kind and shape declare.
ReportDefinition declaration(Kind kind, Shape shape)
{
    // Indexed by int(kind), so the order must stay that of the Kind enum: StockIn 0, StockOut 1,
    // Count 2, Transfer 3. A kind inserted in the middle of the enum would shift the later views.
    static const char *const views[] = {"VIEWQTRKGOODSCODE", "VIEWQTCKGOODSCODE", "VIEWCKPDGOODSCODE",
                                        "VIEWCKDBGOODSCODE"};
    const bool lines = shape == Shape::Lines;
    ReportDefinition d;
    d.style = ReportDataStyle::View;
    d.viewName = QLatin1String(views[int(kind)]);
    // The head always holds a complete condition, because filter clauses such as the one of
    // StockTypeFilter begin with AND; 1 = 1 serves where there is nothing to restrict. The
    // brackets round the transfer types matter: AND binds tighter than OR, so without them later
    // filters would apply to type 205 alone and every row of type 5 would pass.
    d.whereHead = kind == Kind::Count      ? QStringLiteral("  where  BILLTYPE  = 6")
                  : kind == Kind::Transfer ? QStringLiteral("  where  (BILLTYPE  = 5 or BILLTYPE  = 205) ")
                                           : QStringLiteral("  where  1  = 1");
    // Appended last to the columns of each kind and shape, so these two stay at the right end.
    const QStringList userColumns = columnList({{"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"}});

    // The lines shape is finished inside this block and returns from it, so it never gets the
    // grouping and footer totals set further down.
    if (lines) {
        // Lines of one bill in the order they were entered.
        d.orderBy = kind == Kind::Count ? QStringLiteral(" ORDER BY GOODSCODE, CODE, ITEMNO")
                                        : QStringLiteral(" ORDER BY CODE, ITEMNO");
        // The stock-in and stock-out heads are walked in number order.
        if (kind == Kind::StockIn || kind == Kind::StockOut)
            d.order = [] { return ReportColumns::linesInBillOrder(DmData ? DmData->cntRemote : nullptr); };
        // No default branch: each kind sets its own names, select list and columns, and a new kind
        // would need a case here as well as a view above.
        switch (kind) {
        case Kind::StockIn:
        case Kind::StockOut:
            d.formName = kind == Kind::StockIn ? QStringLiteral("FormRKMXB") : QStringLiteral("FormCKMXB");
            d.caption = kind == Kind::StockIn ? QStringLiteral("入库单明细表") : QStringLiteral("出库单明细表");
            // The entries are pieces of one select list, the first ending in the comma that the
            // second continues from. Only the partner column differs: VENDORID for stock-in,
            // clientID for stock-out. EMPID and STOREID must stay selected, since calcColumns()
            // looks up EMPNAME and STORENAME by them.
            d.selectLines = {QStringLiteral("SELECT GOODSCODE,chandi,Caizhi,BILLDATE,CODE,%1,EMPID,STOREID,OLDBILLCODE,")
                                 .arg(kind == Kind::StockIn ? QStringLiteral("VENDORID") : QStringLiteral("clientID")),
                             QStringLiteral(" quantity ,UNITQTY,FuZhuQTY, UNITPRICE,PRICETYPE,AMT ")};
            // Several of these fields are not in the select list: EMPNAME, STORENAME,
            // PRICETYPENAME and item fields such as GOODSNAME and SPECNAME are calculated fields
            // that the constructor declares.
            d.columns = columnList({{"EMPNAME", "业务员"}, {"STORENAME", "仓库名称"}, {"CODE", "单据号"},
                                    {"BILLDATE", "单据日期"}, {"OLDBILLCODE", "原始单号"}, {"GoodsCode", "钢材编号"},
                                    {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"}, {"ChangDu", "长度"},
                                    {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"},
                                    {"MODELNAME", "材质D"}, {"UNITQTY", "数量"}, {"UNIT", "单位"},
                                    {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"}, {"PRICETYPENAME", "计价类别"},
                                    {"UNITPRICE", "单价"}, {"AMT", "金额"}})
                        + userColumns;
            d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
            d.exportTitle = QStringLiteral("入库管理明细表");
            d.notQueriedText = QStringLiteral("请先进行汇总！");
            break;
        case Kind::Count:
            d.formName = QStringLiteral("FormPDMXB");
            d.caption = QStringLiteral("盘点开单明细表");
            // On count bills quantity and unitqty hold the counted figures, while price and
            // unitprice hold the book figures, as the column titles below show. The differences
            // are counted minus book: 9.5 t counted against 10 t in the books gives a YKQTY of
            // -0.5, a shortage, and a surplus is positive.
            d.selectLines = {QStringLiteral("SELECT GOODSCODE,chandi,Caizhi,BILLDATE,CODE,"),
                             QStringLiteral(" quantity,unitqty ,price,unitprice,quantity-price  as YKQTY   "),
                             QStringLiteral(" , unitqty-unitprice  AS   mykqty ")};
            d.columns = columnList({{"CODE", "单据号"}, {"BILLDATE", "单据日期"}, {"GoodsCode", "钢材编号"},
                                    {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"}, {"ChangDu", "长度"},
                                    {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"},
                                    {"MODELNAME", "材质D"}, {"UNITQTY", "实际数量"}, {"UNITPRICE", "帐面数量"},
                                    {"MYKQTY", "盈亏数量"}, {"UNIT", "单位"}, {"QUANTITY", "实际重量(吨)"},
                                    {"PRICE", "帐面重量(吨)"}, {"YKQTY", "盈亏重量(吨)"}})
                        + userColumns;
            d.dataSetDisplayName = QStringLiteral("盘点开单明细表");
            d.exportTitle = QStringLiteral("盘点开单明细");
            d.notQueriedText = QStringLiteral("请先进行汇总！");
            break;
        case Kind::Transfer:
            d.formName = QStringLiteral("FormDBMXB");
            d.caption = QStringLiteral("转仓明细表");
            // Unlike the stock-in and stock-out lines, no EMPID or STOREID is selected, which is
            // why the columns below show neither an employee nor a store.
            d.selectLines = {QStringLiteral("SELECT GOODSCODE,chandi,Caizhi,BILLDATE,CODE,"),
                             QStringLiteral(" quantity ,UNITQTY,FuZhuQTY, UNITPRICE,PRICETYPE,AMT ")};
            d.columns = columnList({{"CODE", "单据号"}, {"BILLDATE", "单据日期"}, {"GoodsCode", "钢材编号"},
                                    {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"}, {"ChangDu", "长度"},
                                    {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"},
                                    {"MODELNAME", "材质D"}, {"UNITQTY", "数量"}, {"UNIT", "单位"},
                                    {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"}, {"PRICETYPENAME", "计价类别"},
                                    {"UNITPRICE", "单价"}, {"AMT", "金额"}})
                        + userColumns;
            d.dataSetDisplayName = QStringLiteral("转仓明细表");
            d.exportTitle = QStringLiteral("转仓明细表");
            d.notQueriedText = QStringLiteral("请先进行查询！");
            break;
        }
        return d;
    }

    // One row per item. Everything selected for this shape must therefore be GOODSCODE itself or
    // an aggregate; a plain bill column would make the grouped query invalid.
    d.groupBy = QStringLiteral(" GROUP BY GOODSCODE");
    d.orderBy = QStringLiteral(" ORDER BY GOODSCODE");
    d.totalLabelField = QStringLiteral("GOODSNAME");
    // The whole total at its decimals: ten significant digits would cut
    // the cents off large sums.
    d.fullValueFooters = true;
    using Sum = ReportTotal::Sum;
    // Leaves out the ChanDi and CaiZhi columns of the line lists: those belong to the single bill
    // line and are not in the grouped query. What is shown besides GoodsCode is filled in from the
    // item code.
    const QStringList goodsColumns = columnList({{"GoodsCode", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"},
                                                 {"ChangDu", "长度"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"}});
    if (kind == Kind::Count) {
        d.formName = QStringLiteral("FormPDHZTJB");
        d.caption = QStringLiteral("盘点开单汇总表");
        d.queryCaption = QStringLiteral("汇总");
        // Book and counted figures are summed side by side with their differences. An item counted
        // as 3 and 4 pieces on two lines, against 5 and 4 in the books, gives UNITQTY 7, unitPRICE
        // 9 and MYKQTY -2.
        d.selectLines = {QStringLiteral("SELECT GOODSCODE,"),         QStringLiteral(" sum(UNITQTY) AS UNITQTY,"),
                         QStringLiteral(" sum(PRICE) AS PRICE,"),     QStringLiteral(" sum(unitPRICE) AS unitPRICE,"),
                         QStringLiteral(" sum(quantity) AS  quantity"), QStringLiteral(" ,sum(quantity-price) AS YKQTY"),
                         QStringLiteral(" , sum(UNITQTY-UNITPRICE) AS   MYKQTY")};
        d.columns = goodsColumns
                    + columnList({{"UNITQTY", "实际数量"}, {"UNITPRICE", "帐面数量"}, {"MYKQTY", "盈亏数量"},
                                  {"UNIT", "单位"}, {"QUANTITY", "实际重量(吨)"}, {"PRICE", "帐面重量(吨)"},
                                  {"YKQTY", "盈亏重量(吨)"}})
                    + userColumns;
        // The three carry tonnes although their names say 数量.
        d.totals = {{QStringLiteral("QUANTITY"), Sum::Rounded, 3, QStringLiteral("实际数量合计")},
                    {QStringLiteral("PRICE"), Sum::Rounded, 3, QStringLiteral("帐面数量合计")},
                    {QStringLiteral("YKQTY"), Sum::Rounded, 3, QStringLiteral("盈亏数量合计")}};
        d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
        d.exportTitle = QStringLiteral("盘点开单汇总");
        d.notQueriedText = QStringLiteral("请先进行汇总");
        return d;
    }
    // The count totals have returned by now, so the code below serves three kinds, and the last
    // branch of each choice stands for the transfers.
    const bool transfer = kind == Kind::Transfer;
    d.formName = kind == Kind::StockIn    ? QStringLiteral("FormRKHZTJB")
                 : kind == Kind::StockOut ? QStringLiteral("FormCKHZTJB")
                                          : QStringLiteral("FormDBHZTJB");
    d.caption = kind == Kind::StockIn    ? QStringLiteral("入库单汇总表")
                : kind == Kind::StockOut ? QStringLiteral("出库单汇总表")
                                         : QStringLiteral("转仓汇总表");
    d.queryCaption = transfer ? QStringLiteral("汇总") : QStringLiteral("查询");
    // The transfer texts differ from the others in spacing and letter case only, so all three
    // kinds ask for the same sums. FuZhuQTY is not among them; calcColumns() fills it for each
    // item.
    d.selectLines = {QStringLiteral("SELECT GOODSCODE,"),
                     transfer ? QStringLiteral(" sum(quantity) AS  quantity,SUM(UNITQTY)  AS UNITQTY ")
                              : QStringLiteral(" sum(quantity) AS  quantity,SUM(UNITQTY)  AS UNITQTY"),
                     transfer ? QStringLiteral(" , sum(AMT) AS   Amt") : QStringLiteral(" , sum(amt) AS   Amt")};
    d.columns = goodsColumns
                + columnList({{"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"},
                              {"AMT", "金额"}})
                + userColumns;
    // Only weight and amount get a total over all items. UNITQTY is summed per item but has no
    // entry here.
    d.totals = {{QStringLiteral("QUANTITY"), Sum::Rounded, 3, QStringLiteral("数量合计")},
                {QStringLiteral("AMT"), Sum::Plain, 2, QStringLiteral("金额合计")}};
    d.dataSetDisplayName = transfer ? QStringLiteral("转仓汇总表") : QStringLiteral("入库管理汇总");
    d.exportTitle = transfer ? QStringLiteral("转仓汇总表") : QStringLiteral("入库管理汇总表");
    d.notQueriedText = transfer ? QStringLiteral("请先进行汇总") : QStringLiteral("请先进行汇总！");
    return d;
}

} // namespace

// --- StockTypeFilter ---

StockTypeFilter::StockTypeFilter(const QString &caption, const QString &table, const QString &keyColumn,
                                 QObject *parent)
    : ReportFilter(caption, QString(), parent),
      m_table(table),
      m_keyColumn(keyColumn),
      m_box(new QCheckBox(caption)),
      m_combo(new QComboBox)
{
    // The text can only come from the list, so value() gives one of the filled names, or an empty
    // text while nothing is chosen.
    m_combo->setEditable(false);
}

bool StockTypeFilter::isTicked() const { return m_box->isChecked(); }
QString StockTypeFilter::value() const { return m_combo->currentText(); }

// Turns the chosen name into its key by a subselect, so the combo needs to hold names only. The
// text starts with AND and relies on the WHERE head having a condition before it. The name is
// joined on after arg() has run, so a percent sign in it cannot be mistaken for a marker.
QString StockTypeFilter::clause() const
{
    if (!isTicked())
        return QString();
    return QStringLiteral("  AND   clientID IN ( select  %1 from %2   where  name =   ").arg(m_keyColumn, m_table)
           + SqlConnection::quote(value()) + QStringLiteral("  )");
}

void StockTypeFilter::fill(DataSet *types)
{
    // Emptied first, so a second call does not list the names twice. A null list leaves the combo
    // empty.
    m_combo->clear();
    if (types) {
        if (!types->isActive())
            types->open();
        // Moves the cursor of the list that was passed in and leaves it at the end; a list opened
        // here also stays open. Code that shares the list must not count on its position.
        for (types->first(); !types->eof(); types->next())
            m_combo->addItem(types->fieldByName(QStringLiteral("NAME"))->asString());
    }
    // Needed because a combo box selects its first entry by itself when items are added to an
    // empty one. Without this line a type nobody picked would be shown.
    m_combo->setCurrentIndex(-1);
}

// Takes two cells, the given column and the one to its right, so the next filter in the same row
// has to start at column + 2.
void StockTypeFilter::place(QGridLayout *grid, int row, int column)
{
    grid->addWidget(m_box, row, column);
    grid->addWidget(m_combo, row, column + 1);
}

// --- TFormWarehouseReportBase ---

TFormWarehouseReportBase::TFormWarehouseReportBase(Kind kind, Shape shape, QWidget *parent)
    : TFormReportBase(parent), m_kind(kind), m_shape(shape)
{
    // A local copy, completed step by step and passed on by build(d) at the end. Changes to d
    // after that call would have no effect on what was built.
    ReportDefinition d = declaration(kind, shape);
    const FieldType t = FieldType::String;
    // Fields the queries do not select but the columns or the fill functions use. Unit1, like
    // Rate1 below, appears in no column list.
    for (const char *name : {"GOODSNAME", "UNIT", "SPECNAME", "USERNAME1", "USERNAME2", "ChangDu", "MODELNAME", "MAKEAREA",
                             "Unit1"})
        d.calculatedFields.append({QLatin1String(name), t});
    d.calculatedFields.append({QStringLiteral("Rate1"), FieldType::Float, 6});
    const bool lines = shape == Shape::Lines;
    const bool other = kind == Kind::StockIn || kind == Kind::StockOut;
    // The same test as in calcFields(), which writes PRICETYPENAME. If the two drift apart, it
    // would write to a field that does not exist.
    if (lines && kind != Kind::Count)
        d.calculatedFields.append({QStringLiteral("PRICETYPENAME"), t});
    // Matches the test in calcColumns() that fills both names from EMPID and STOREID.
    if (lines && other)
        d.calculatedFields << CalculatedField{QStringLiteral("EMPNAME"), t} << CalculatedField{QStringLiteral("STORENAME"), t};
    // Only the totals need this as a calculated field; in the lines of these kinds FuZhuQTY comes
    // straight from the view.
    if (!lines && kind != Kind::Count)
        d.calculatedFields.append({QStringLiteral("FuZhuQTY"), t});
    // The order the form tests its filters in fixes the WHERE text.
    using F = Filter;
    QList<Filter> order;
    // A filter missing from a kind's list is never created and its member stays null. On counts,
    // for instance, employee() and department() return null, so callers have to know the kind.
    switch (kind) {
    case Kind::StockIn:
        order = lines ? QList<F>{F::Dates, F::Store, F::Employee, F::Code, F::Department, F::Category, F::Material, F::Type}
                      : QList<F>{F::Dates, F::Store, F::Department, F::Employee, F::Code, F::Category, F::Material, F::Type};
        break;
    case Kind::StockOut:
        order = {F::Dates, F::Store, F::Employee, F::Code, F::Category, F::Department, F::Material, F::Type};
        break;
    case Kind::Count:
        order = {F::Dates, F::Store, F::Code, F::Category};
        break;
    case Kind::Transfer:
        order = {F::Dates, F::From, F::To, F::Employee, F::Code, F::Category};
        break;
    }
    // newFilter() also stores each filter in its member, so the accessors and the view function
    // below can reach it.
    for (Filter f : order)
        d.filters << newFilter(f);
    // The stock-in and stock-out totals read the totals kept per day and
    // item, whole months from those per month: a month is half a million
    // lines. The month totals keep no department or type.
    if (!lines && other) {
        d.viewName = kind == Kind::StockIn ? QStringLiteral("VIEWQTRKGOODSTOTAL") : QStringLiteral("VIEWQTCKGOODSTOTAL");
        // Picks the view when called rather than now, since the filters change between queries. It
        // may use m_dates, m_department and m_type without a null test because the stock-in and
        // stock-out lists above contain all three.
        d.view = [this] {
            // An open date range, a department or a ticked type leads back to the view named just
            // above. Only with dates set and the other two unused do the start and end dates
            // decide.
            if (!m_dates->isSet() || !m_department->clause().isEmpty() || !m_type->clause().isEmpty())
                return definition().viewName;
            return DayTotals::goodsView(book(), m_dates->start()->date(), m_dates->end()->date());
        };
    }
    // Runs inside the constructor, so virtual calls made from it reach the overrides of this class
    // but none of a class derived from it. The derived forms override nothing, which keeps that
    // harmless.
    build(d);
    // The lines total nothing.
    grid()->setFooterVisible(!lines);
}

// Creates one filter, gives it its WHERE clause and keeps it in the matching member. A second call
// for the same filter would overwrite the pointer to the first, so each may appear just once in
// the order list.
ReportFilter *TFormWarehouseReportBase::newFilter(Filter filter)
{
    const auto picked = [](const char *caption, const char *variable, RecordPicker picker,
                           QString (TDmData::*lookup)(const QString &), const char *column) {
        // Common to the filters that compare one key column with a picked key. The look-up pointer
        // is captured by value because the function is called long after this lambda has returned.
        auto *f = new PickedFilter(QString::fromUtf8(caption), QString::fromUtf8(variable), std::move(picker),
                                   [lookup](const QString &key) { return nameBy(lookup, key); });
        f->setClause(ReportClauses::keyEquals(QLatin1String(column)));
        return f;
    };
    switch (filter) {
    case Filter::Dates:
        m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"),
                                      QStringLiteral("截止日期"), true);
        return m_dates;
    case Filter::Store:
        // The caption carries blanks to widen it on screen, while the variable name beside it has
        // none. They are separate texts, and a change to one must not be copied blindly to the
        // other.
        m_store = picked("仓  库", "仓库", SelectStore, &TDmData::GetStoreName, "STOREID");
        return m_store;
    case Filter::From:
        // Both transfer stores use the same picker and name look-up; only the column tells them
        // apart, outStoreID here and INStoreID for the receiving store.
        m_from = picked("调出仓库", "调出仓库", SelectStore, &TDmData::GetStoreName, "outStoreID");
        return m_from;
    case Filter::To:
        m_to = picked("调入仓库", "调入仓库", SelectStore, &TDmData::GetStoreName, "INStoreID");
        return m_to;
    case Filter::Employee:
        // The transfer totals call the employee the handler.
        m_employee = m_kind == Kind::Transfer && m_shape == Shape::Totals
                         ? picked("经手人", "经手人", SelectEmploy, &TDmData::GetEmployName, "EMPID")
                         : picked("业务员", "业务员", SelectEmploy, &TDmData::GetEmployName, "EMPID");
        return m_employee;
    case Filter::Department:
        m_department = picked("部  门", "部门", SelectBumen, &TDmData::GetBumenName, "bumenID");
        return m_department;
    case Filter::Category:
        // Built by hand rather than through picked(), because its clause is the item category one
        // and not a plain comparison of a key column.
        m_category = new PickedFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
                                      [](const QString &key) { return nameBy(&TDmData::GetGoodsTypeName, key); });
        m_category->setClause(ReportClauses::goodsCategory());
        return m_category;
    case Filter::Code: {
        const bool other = m_kind == Kind::StockIn || m_kind == Kind::StockOut;
        // Only the caption depends on the kind; the variable name stays the same for all of them.
        m_code = new TextFilter(other ? QStringLiteral("钢材编码") : QStringLiteral("钢材编号"),
                                QStringLiteral("钢材编码"));
        m_code->setClause(ReportClauses::goodsContains(QStringLiteral("CODE")));
        return m_code;
    }
    case Filter::Material:
        m_material = new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质"));
        m_material->setClause(ReportClauses::goodsContains(QStringLiteral("modelNAME")));
        return m_material;
    case Filter::Type:
        // Type is in the filter lists of stock-in and stock-out only, so the else branch means
        // stock-out. The names are read once, while the form is being built, and without a data
        // module the list stays empty.
        if (m_kind == Kind::StockIn) {
            m_type = new StockTypeFilter(QStringLiteral("入库类别"), QStringLiteral("rukutype"),
                                         QStringLiteral("rukutypeID"));
            m_type->fill(DmData ? DmData->Look_RUKUTYPE : nullptr);
        } else {
            m_type = new StockTypeFilter(QStringLiteral("出库类别"), QStringLiteral("chukutype"),
                                         QStringLiteral("chukutypeID"));
            m_type->fill(DmData ? DmData->Look_chUKUTYPE : nullptr);
        }
        return m_type;
    }
    return nullptr;
}

// The counts have no employee or department filter and no amount total, so nothing else in this
// class supplies these names.
void TFormWarehouseReportBase::addQueryVariables(QVariantMap &variables) const
{
    // The count forms print these as they are, always empty.
    if (m_kind != Kind::Count)
        return;
    if (m_shape == Shape::Lines) {
        variables.insert(QStringLiteral("业务员"), QString());
        variables.insert(QStringLiteral("部门"), QString());
    } else {
        variables.insert(QStringLiteral("金额合计"), QString());
    }
}

// Anything that is not stock-in counts as stock-out, so callers must first rule out counts and
// transfers, as the constructor and prepareQuery() do.
DayTotals::Book TFormWarehouseReportBase::book() const
{
    return m_kind == Kind::StockIn ? DayTotals::Book::StockIn : DayTotals::Book::StockOut;
}

// Applies to the forms whose view comes from the kept totals. Without the refresh they could show
// sums that lack recently written bills. The line lists read the bill views and need none.
void TFormWarehouseReportBase::prepareQuery()
{
    // The days written since are worked out again first.
    if (m_shape == Shape::Totals && (m_kind == Kind::StockIn || m_kind == Kind::StockOut) && DmData && DmData->cntRemote)
        DayTotals::refresh(*DmData->cntRemote, book());
}

void TFormWarehouseReportBase::calcFields(DataSet &row)
{
    const bool lines = m_shape == Shape::Lines;
    if (lines && m_kind != Kind::Count) {
        // NULL is tested before the number is used, so a missing type shows nothing whatever it
        // reads as. Type 1 gives 重量, 0 gives 数量 and any other value a blank.
        const int priceType = rowField("PRICETYPE")->asInteger();
        rowField("PRICETYPENAME")
            ->setAsString(rowField("PRICETYPE")->isNull() ? QString()
                          : priceType == 1                ? QStringLiteral("重量")
                          : priceType == 0                ? QStringLiteral("数量")
                                                          : QString());
    }
}

// Works on the whole result rather than on a single row as calcFields() does. The item fields are
// looked up by GOODSCODE, which is why every select list here begins with it.
void TFormWarehouseReportBase::calcColumns(DataSet &rows)
{
    const bool lines = m_shape == Shape::Lines;
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
    // The function is static, so this step needs no data module, unlike the look-ups before and
    // after it.
    if (!lines && m_kind != Kind::Count)
        // From the summed count, not from the lines' texts.
        rows.calcEachRow([](DataSet &row) { TDmData::FillFuZhuQty(&row); });
    // Without a data module both name columns stay blank, while the keys they come from are still
    // in the rows.
    if (lines && (m_kind == Kind::StockIn || m_kind == Kind::StockOut) && DmData) {
        DmData->FillEmployNames(&rows, "EMPID", "EMPNAME");
        DmData->FillStoreNames(&rows, "STOREID", "STORENAME");
    }
}
