/*
 * Turns a report's declaration into a working form and runs it. build() gives each result a Page
 * with its conditions, data set and grid, then wires the toolbar; it has to come before query(),
 * which needs the data sets it makes. query() reads the conditions, opens the data set with its
 * first rows, writes footers that cover every row, and then lets the rest be read behind. The
 * footers come from the cheapest source that can give them: the procedure's own sums, one
 * aggregate query, or as a last resort the rows themselves. What a query leaves in its Page (print
 * variables, WHERE text, row count) is what print and export work from afterwards.
 */
#include "UFormReportBase.h"

#include "ConditionPanel.h"
#include "ReportTree.h"

#include "database/QueryTotals.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/ProgressWindow.h"
#include "core/UDmData.h"
#include "core/Udlgbox.h"
#include "core/syspublic.h"
#include "framework/DBOperation.h"
#include "framework/ReadBehind.h"
#include "platform/DataGrid.h"
#include "platform/DialogService.h"
#include "platform/Money.h"
#include "platform/MoneyText.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

QString ReportFullFooterNumber(const Decimal &value, int decimals)
{
    return Money::text(value, decimals);
}

namespace {
// Shared by every report form and read at each query, so a change takes effect from the next query
// on.
int g_firstRows = 1000;
int g_partRows = 20000;

// The total columns of every row of a report's text.
// A cell as Field::asDecimal() reads it.
Decimal exactCell(const DataSet &ds, int row, int column)
{
    // The cast on the next line is valid only because the variant's type is checked first; a value
    // of another type goes through the ordinary conversion of the row's value.
    const QVariant v = ds.rowExactValue(row, column);
    return v.metaType() == QMetaType::fromType<Decimal>() ? *static_cast<const Decimal *>(v.constData())
                                                          : Decimal::fromVariant(ds.rowValue(row, column));
}

// Wraps the report's own text as a derived table, so the sums run over exactly the rows the report
// selects. With the columns COUNT(*) and SUM(QTY) it gives "SELECT COUNT(*), SUM(QTY) FROM ( ... )
// norvik_rows". Both texts go in through one arg() call, so a "%1" inside the report's SQL stays
// as it is.
QString totalsText(const QStringList &columns, const QString &sql)
{
    return QStringLiteral("SELECT %1 FROM (\n%2\n) norvik_rows").arg(columns.join(QStringLiteral(", ")), sql);
}

} // namespace

// At least one row each: query() passes a read-ahead of 0 for a tree that needs every row at once,
// so 0 must not come from here.
void TFormReportBase::setRowsInParts(int first, int perPart)
{
    g_firstRows = std::max(first, 1);
    g_partRows = std::max(perPart, 1);
}

// One result of the form: its conditions, data set and grid, and what its
// last query showed. A form has one; a form with tab pages one per page.
struct TFormReportBase::Page
{
    // Moved in by build() for the first page, whose widgets exist earlier; code that captures a
    // Page must read this when it runs, not when it is set up.
    ReportDefinition definition;
    ConditionPanel *panel = nullptr;
    DataGrid *grid = nullptr;
    // Null until buildPage(). The form owns it as a Qt child, like the widgets here, so Page
    // deletes none of them.
    DataSet *dataSet = nullptr;
    ReportTree *tree = nullptr;
    // Replaced once a query has gone through, so after a failed one it still holds the previous
    // query's variables.
    QVariantMap shown;
    // A view query sets it after opening; a WHERE-procedure query sets it before, because the call
    // takes its text from here. Typed procedures leave it empty.
    QString lastWhere;
    int rowsInAll = -1;         // of a result read in parts, when known
    // What the last query's procedure summed, when it was asked to.
    std::shared_ptr<QueryTotals> procedureTotals;
    // The view's text without its sort: the totals of every row need no
    // order, and sorting a month of lines only to sum them doubles the wait.
    QString unsortedSql;
};

// The first page is made here with an empty declaration, so the panel and grid exist before
// build() fills it in. The initialisers run in the order the members are declared: m_progress has
// to stay declared before m_readBehind, which is given that label.
TFormReportBase::TFormReportBase(QWidget *parent)
    : TFormRoot(parent),
      m_toolBar(new QToolBar(this)),
      m_report(new Report(this)),
      m_operation(new TDBOperation(this)),
      m_progress(new QLabel(this)),
      m_readBehind(new ReadBehind(m_progress, g_partRows, this))
{
    setObjectName(QStringLiteral("TFormReportBase"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A part that fails takes the page's rows with it: its footers were
    // those of every row.
    m_readBehind->failed = [](DataSet &rows, const Exception &e) {
        rows.close();
        DialogRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text = e.message();
        DialogService::instance().show(box);
    };
    Page &first = newPage({});
    m_panel = first.panel;
    m_grid = first.grid;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_panel);
    layout->addWidget(m_grid, 1);
}

TFormReportBase::~TFormReportBase() = default;

// The returned reference and the pointer captured below stay valid when more pages are added,
// since the vector holds unique_ptrs and growing it moves the pointers, not the pages.
TFormReportBase::Page &TFormReportBase::newPage(ReportDefinition definition)
{
    auto page = std::make_unique<Page>();
    page->definition = std::move(definition);
    page->panel = new ConditionPanel(this);
    page->grid = new DataGrid(this);
    page->grid->setEditable(false);
    page->grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    page->grid->setFooterVisible(true);
    connect(page->grid->view(), &QAbstractItemView::doubleClicked, this, [this, p = page.get()] {
        // Tested at each double-click, because the first page gets its declaration after this
        // connection is made.
        if (p->definition.drillDown)
            openCurrentBill();
    });
    m_pages.push_back(std::move(page));
    return *m_pages.back();
}

// These accessors use at(), so a page number out of range throws instead of reading past the end.
const ReportDefinition &TFormReportBase::definition(int page) const { return m_pages.at(page)->definition; }
ConditionPanel *TFormReportBase::panel(int page) const { return m_pages.at(page)->panel; }
DataGrid *TFormReportBase::grid(int page) const { return m_pages.at(page)->grid; }
DataSet *TFormReportBase::dataSet(int page) const { return m_pages.at(page)->dataSet; }
ReportTree *TFormReportBase::tree(int page) const { return m_pages.at(page)->tree; }
const QVariantMap &TFormReportBase::shownVariables(int page) const { return m_pages.at(page)->shown; }
const QString &TFormReportBase::lastWhereText(int page) const { return m_pages.at(page)->lastWhere; }

// The declaration's style must be final by now: it decides the class of the data set, and
// openProcedure() later casts on the strength of it.
void TFormReportBase::buildPage(Page &page)
{
    const ReportDefinition &d = page.definition;
    // Without a data module the data sets are made with no connection, and the form can still be
    // built.
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    if (d.style == ReportDataStyle::View) {
        page.dataSet = new DataSet(connection, QString(), this);
        page.dataSet->setObjectName(QStringLiteral("AQrySum"));
    } else {
        // The name comes from the typed call if there is one, then from the WHERE call, then from
        // the plain procedure name.
        page.dataSet = new StoredProc(connection,
                                      d.call.prepare ? d.call.procedure
                                      : d.whereCall  ? d.whereCall->name()
                                                     : d.procedureName,
                                      this);
        page.dataSet->setObjectName(QStringLiteral("ADOStoredProc1"));
    }
    // Calculated text columns get a size of 100; the other types carry no size.
    for (const CalculatedField &field : d.calculatedFields)
        page.dataSet->addCalculatedField(field, field.type == FieldType::String ? 100 : 0);
    if (!d.calculatedFields.isEmpty()) {
        page.dataSet->onCalcFields = [this](DataSet &row) { calcFields(row); };
        page.dataSet->onCalcColumns = [this](DataSet &rows) { calcColumns(rows); };
        page.dataSet->setCalcColumnsOnly(d.figuresByColumn);
    }
    page.grid->setColumnList(d.columns);
    page.grid->setDataSet(page.dataSet);
    if (!d.tree.keyField.isEmpty()) {
        page.tree = new ReportTree(d.tree, this);
        page.grid->hide();
    }
}

// Tab pages, or a tree in place of its hidden grid.
void TFormReportBase::layOutPages()
{
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The first page's caption alone decides whether the form has tabs.
    const bool paged = !m_pages.front()->definition.pageCaption.isEmpty();
    if (paged) {
        // The constructor put the first page's panel and grid straight into the form's layout.
        // They are taken out here and go into the first tab in the loop below, like those of the
        // other pages.
        layout->removeWidget(m_panel);
        layout->removeWidget(m_grid);
        m_tabs = new QTabWidget(this);
        layout->addWidget(m_tabs, 1);
    }
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page &page = *m_pages[i];
        if (!paged) {
            // Inserted at the hidden grid's place, so the tree stands between the panel and
            // whatever is added later.
            if (page.tree)
                layout->insertWidget(layout->indexOf(m_grid), page.tree, 1);
            continue;
        }
        auto *widget = new QWidget;
        auto *column = new QVBoxLayout(widget);
        auto *row = new QHBoxLayout;
        row->addWidget(page.panel);
        // A copy for the lambdas: they run long after the loop variable has moved on.
        const int number = int(i);
        const std::pair<QString, std::function<void()>> buttons[] = {
            {page.definition.queryCaption, [this, number] { query(number); }},
            {QStringLiteral("导出数据"), [this, number] { exportData(number); }},
        };
        for (const auto &[caption, run] : buttons) {
            auto *button = new QPushButton(caption, widget);
            connect(button, &QPushButton::clicked, this, [run] { run(); });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
        if (page.tree)
            column->addWidget(page.tree, 1);
        column->addWidget(page.grid, 1);
        m_tabs->addTab(widget, page.definition.pageCaption);
    }
}

void TFormReportBase::build(ReportDefinition definition, QList<ReportDefinition> pages)
{
    // connectForm() sets m_dataSet, so a non-null value means the form has been built already; a
    // second build would add its pages, buttons and connections again.
    Q_ASSERT(!m_dataSet);
    m_pages.front()->definition = std::move(definition);
    setObjectName(m_pages.front()->definition.formName);
    SetFormCaption(this, m_pages.front()->definition.caption);
    for (ReportDefinition &page : pages)
        newPage(std::move(page));
    for (auto &page : m_pages) {
        // A typed call outranks the declared style. This must happen before buildPage(), which
        // picks the data set's class by style.
        if (page->definition.call.prepare)
            page->definition.style = ReportDataStyle::TypedProcedure;
        for (ReportFilter *filter : page->definition.filters)
            page->panel->add(filter);
        buildPage(*page);
        // The row count is asked for through a function because each query sets it anew.
        m_readBehind->watch(page->dataSet, [p = page.get()] { return p->rowsInAll; });
    }
    connectForm();
}

void TFormReportBase::connectForm()
{
    m_dataSet = m_pages.front()->dataSet;
    const ReportDefinition &d = m_pages.front()->definition;
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    // The report component is bound to the first page's data set, so print covers that page also
    // on a form with tabs.
    m_report->setDataSet(d.dataSetDisplayName, m_dataSet);
    // Before the buttons are chosen, since it creates m_tabs, and before the progress label is
    // added, so that the label ends up below the result.
    layOutPages();

    m_operation->AConnection = connection;
    m_operation->MasterTableName = d.formName;
    m_operation->ProgName = QStringLiteral("NORVIKXP");
    m_operation->wwDBGridBill = m_grid->view();
    m_operation->dDataSet = m_dataSet;
    m_operation->FORMCOM = this;
    // After the grid, data set and form name are handed over, as the stored layout is loaded for
    // them.
    if (d.columnLayout)
        m_operation->LoadColumnLayout();

    // Pages carry their own query and export buttons.
    const bool paged = m_tabs != nullptr;
    // An entry with a null slot is connected further down by its caption; "shown" leaves out
    // buttons the declaration turns off or the tabs carry themselves.
    const struct
    {
        const char *name;
        QString caption;
        void (TFormReportBase::*slot)();
        bool shown;
    } buttons[] = {
        {"ToolButton1", QStringLiteral("关闭"), nullptr, true},
        {"ToolButton5", d.queryCaption, nullptr, !paged},
        {"ToolButton8", QStringLiteral("打印"), &TFormReportBase::print, d.printable},
        {"ToolButton2", QStringLiteral("打印格式"), &TFormReportBase::printFormat, d.printable},
        {"ToolButton3", QStringLiteral("导出数据"), nullptr, !paged},
        {"TBsetbillcol", QStringLiteral("设置列"), &TFormReportBase::editColumns, d.columnLayout},
        {"ToolButton6", QStringLiteral("单据"), &TFormReportBase::openCurrentBill, d.drillDown},
    };
    for (const auto &b : buttons) {
        if (!b.shown)
            continue;
        QAction *a = m_toolBar->addAction(b.caption);
        a->setObjectName(QLatin1String(b.name));
        if (b.slot)
            connect(a, &QAction::triggered, this, b.slot);
    }
    // Under the result, while the rest of it is read.
    m_progress->setObjectName(QStringLiteral("ReadProgress"));
    m_progress->hide();
    layout()->addWidget(m_progress);
    connect(action(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    if (!paged) {
        // Through a lambda, because triggered() passes a checked flag that a direct connection
        // would turn into a page number. The action exists just on forms without tabs, hence the
        // condition.
        connect(action(d.queryCaption), &QAction::triggered, this, [this] { query(); });
        connect(action(QStringLiteral("导出数据")), &QAction::triggered, this, [this] { exportData(); });
    }
}

// Finds a button by its exact caption, the first match winning; null for a button the declaration
// left out.
QAction *TFormReportBase::action(const QString &caption) const
{
    for (QAction *a : m_toolBar->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Caches by the address of the name, not its text, which is why it must be a literal: a buffer
// reused for another name would return the earlier field. A new layout id empties the cache, since
// its pointers belong to the former set of fields. Looks in the first page's data set.
Field *TFormReportBase::rowField(const char *name) const
{
    if (m_rowFieldsLayout != m_dataSet->layoutId()) {
        m_rowFields.clear();
        m_rowFieldsLayout = m_dataSet->layoutId();
    }
    auto it = m_rowFields.constFind(name);
    if (it == m_rowFields.constEnd())
        it = m_rowFields.insert(name, m_dataSet->fieldByName(QLatin1String(name)));
    return *it;
}

void TFormReportBase::prepareQuery() {}

void TFormReportBase::holdWhileQuerying(std::shared_ptr<void> held)
{
    m_heldWhileQuerying.push_back(std::move(held));
}
void TFormReportBase::calcFields(DataSet &) {}
void TFormReportBase::calcColumns(DataSet &) {}
void TFormReportBase::addQueryVariables(QVariantMap &) const {}

QString TFormReportBase::templatePath() const
{
    const ReportDefinition &d = m_pages.front()->definition;
    return Report::templatePath(d.templateName.isEmpty() ? d.formName : d.templateName);
}

// The order of steps matters: hooks first, then the conditions, then the rows, then the footers,
// and the reading behind last. If the query throws, the print variables of the previous one stay
// in place and no reading behind is started.
void TFormReportBase::query(int number)
{
    Page &page = *m_pages.at(number);
    // The count and text of the previous result go first. A procedure page leaves the text empty,
    // which tells sumsOfAllRows() that there is nothing to aggregate.
    page.rowsInAll = -1;
    page.unsortedSql.clear();
    // Let go in the reverse order of holding.
    const auto release = qScopeGuard([this] {
        // One by one from the back, because a vector's clear() promises no order. The guard stands
        // before prepareQuery(), so what that holds is released also when it throws.
        while (!m_heldWhileQuerying.empty())
            m_heldWhileQuerying.pop_back();
    });
    // Before the panel is read, so a condition it changes counts for this query.
    prepareQuery();
    page.procedureTotals.reset();
    if (page.definition.totalsFromProcedure && page.definition.style == ReportDataStyle::TypedProcedure
        && page.dataSet->connection()) {
        page.procedureTotals = std::make_shared<QueryTotals>();
        // The wanted fields are listed before the collector is made. The collector is held last
        // and therefore let go first, before anything prepareQuery() holds.
        for (const ReportTotal &t : page.definition.totals)
            page.procedureTotals->wanted << t.field;
        holdWhileQuerying(std::make_shared<QueryTotals::Collect>(*page.dataSet->connection(), page.procedureTotals));
    }
    // The conditions are read once, before the query: they are those of
    // the data shown until the next query, for print as well.
    QVariantMap variables = page.panel->variables();
    // After the panel's variables, so a form can replace one of them under the same name; the
    // other pages get the panel's alone.
    if (number == 0)
        addQueryVariables(variables);
    const ReportDefinition &d = page.definition;
    RunQueryWithWaitBox(d.caption, [&] {
        switch (d.style) {
        case ReportDataStyle::View:
            // A tree is built of every row at once.
            page.dataSet->setReadAhead(page.tree ? 0 : g_firstRows);
            openView(page);
            break;
        case ReportDataStyle::WhereProcedure:
            // Must precede openProcedure(), which passes this text to the procedure.
            page.lastWhere = page.panel->whereText(d.whereHead);
            page.dataSet->setReadAhead(page.tree ? 0 : g_firstRows);
            openProcedure(page);
            break;
        case ReportDataStyle::TypedProcedure:
            // A procedure that can hands its first rows over at once.
            page.dataSet->setReadAhead(page.tree ? 0 : g_firstRows);
            openProcedure(page);
            break;
        }
        // Inside the wait box, because the totals may take a second query or a read of every row.
        // It also finds the number of rows that the reading behind asks for.
        writeFooters(page, variables);
        if (page.tree)
            page.tree->fill(*page.dataSet);
    });
    page.shown = variables;
    applyVariables(page.shown);
    m_readBehind->setRowsPerPart(g_partRows);
    m_readBehind->start();
}

// A page without a data set counts as read: there is nothing to wait for.
bool TFormReportBase::allRead(int page) const
{
    const DataSet *ds = m_pages.at(page)->dataSet;
    return !ds || ds->allRead();
}

void TFormReportBase::readAll(int page)
{
    m_readBehind->readAll(m_pages.at(page)->dataSet);
}

void TFormReportBase::openView(Page &page)
{
    const ReportDefinition &d = page.definition;
    // Read once and used for both halves of a union, so the two tables are filtered alike.
    const QString where = page.panel->whereText(d.whereHead);
    QStringList lines = d.selectLines;
    const qsizetype from = lines.size();
    const QString view = d.view ? d.view() : d.viewName;
    lines << QStringLiteral(" From ") + view << where;
    const qsizetype firstHalf = lines.size();
    if (!d.unionViewName.isEmpty())
        lines << (d.unionRowsApart ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ")) << d.selectLines
              << QStringLiteral(" From ") + d.unionViewName << where;
    const qsizetype unionEnd = lines.size();
    if (!d.groupBy.isEmpty())
        lines << d.groupBy;
    // Taken before the list view and the sort line come in: the totals are summed from the main
    // view, over the same conditions and grouping.
    page.unsortedSql = lines.join(QLatin1Char('\n'));
    if (d.listView && d.listView() != view) {
        lines[from] = QStringLiteral(" From ") + d.listView();
        // A list view of a union holds both halves.
        lines.remove(firstHalf, unionEnd - firstHalf);
    }
    const QString order = d.order ? d.order() : d.orderBy;
    if (!order.isEmpty())
        lines << order;
    page.dataSet->close();
    page.dataSet->setSql(lines.join(QLatin1Char('\n')));
    // A list view planned for its first rows: a whole read takes the rest
    // from the view its footers read, in the same order.
    if (d.listView && d.listView() != view)
        page.dataSet->setWholeSql(order.isEmpty() ? page.unsortedSql : page.unsortedSql + QLatin1Char('\n') + order);
    page.dataSet->open();
    // After open(), so a refused query leaves the text of the data still described by the print
    // variables.
    page.lastWhere = where;
}

void TFormReportBase::openProcedure(Page &page)
{
    const ReportDefinition &d = page.definition;
    // Valid because buildPage() makes a StoredProc for both procedure styles.
    auto *proc = static_cast<StoredProc *>(page.dataSet);
    QWidget *shown = page.tree ? static_cast<QWidget *>(page.tree) : page.grid;
    shown->setEnabled(false);
    proc->disableControls();
    // The grid comes back also when the call fails.
    struct Resume
    {
        QWidget *shown;
        StoredProc *proc;
        ~Resume()
        {
            proc->enableControls();
            shown->setEnabled(true);
        }
    } resume{shown, proc};
    proc->close();
    if (d.style == ReportDataStyle::TypedProcedure && d.call.prepare) {
        d.call.prepare(*proc);
    } else if (d.style == ReportDataStyle::WhereProcedure && d.whereCall) {
        d.whereCall->prepare(*proc, {page.lastWhere});
    } else {
        // A procedure declared by name alone runs without inputs.
        proc->clearParams();
    }
    proc->open();
}

// Returns one sum per declared total, in their order. Rows already all in memory are summed
// directly; otherwise the procedure's sums are tried, then one aggregate query, and the full read
// comes last because it gives up the quick first screen.
QList<Decimal> TFormReportBase::exactSums(const Page &page) const
{
    // Each total over its column, each cell read exactly as a field's
    // asDecimal() reads it.
    DataSet *ds = page.dataSet;
    const QList<ReportTotal> &totals = page.definition.totals;
    QList<Decimal> sums(totals.size());
    // No open result: every total is zero.
    if (!ds->isActive())
        return sums;
    // A row still being edited is posted first, so that its values are in the sums.
    if (ds->isEditing())
        ds->post();
    if (!ds->allRead()) {
        if (const auto all = procedureSums(page))
            return *all;
        if (const auto all = sumsOfAllRows(page))
            return *all;
        ds->fetchAll();
    }
    for (qsizetype t = 0; t < totals.size(); ++t)
        sums[t] = ds->exactSum(ds->fieldByName(totals[t].field)->index());
    return sums;
}

std::optional<QList<Decimal>> TFormReportBase::procedureSums(const Page &page) const
{
    const QueryTotals *known = page.procedureTotals.get();
    // A negative row count means the procedure reported no totals for this query.
    if (!known || known->rows < 0)
        return std::nullopt;
    QList<Decimal> sums;
    for (const ReportTotal &t : page.definition.totals) {
        const Decimal *sum = known->find(t.field);
        // All or nothing: one missing total sends the caller on to the aggregate, which then works
        // out every total.
        if (!sum)
            return std::nullopt;
        sums << *sum;
    }
    // The cast is sound because pages are created non-const; const here comes from the parameter.
    // Written after the loop, so a partial answer leaves the count unknown.
    const_cast<Page &>(page).rowsInAll = known->rows;
    return sums;
}

std::optional<QList<Decimal>> TFormReportBase::sumsOfAllRows(const Page &page) const
{
    // One aggregate of the same text: each total's read column summed, or
    // the two its difference or product is worked out from. The database
    // adds exactly (SQLite's SUM too, SqliteSum.h) and rounds each row's
    // product to the cent as the row does (CENTS_OF_PRODUCT), so the
    // footers need no row of the result in memory.
    DataSet *ds = page.dataSet;
    const QList<ReportTotal> &totals = page.definition.totals;
    const QString kept = page.definition.keptTotals ? page.definition.keptTotals() : QString();
    // The row count stays column 0; the terms below point at the columns after it.
    QStringList sums{kept.isEmpty() ? QStringLiteral("COUNT(*)") : QStringLiteral("SUM(ROWSCOUNT)")};
    // Returns the sum's column and reuses one already asked for. Totals DEBIT, CREDIT and BALANCE
    // as DEBIT less CREDIT need COUNT(*), SUM(DEBIT) and SUM(CREDIT); their terms are {1, -1}, {2,
    // -1} and {1, 2}, so sums of 100 and 30 give a balance of 70.
    auto sumOf = [&](const QString &expression) -> int {
        const QString sum = QStringLiteral("SUM(%1)").arg(expression);
        if (!sums.contains(sum))
            sums << sum;
        return int(sums.indexOf(sum));
    };
    auto readColumn = [&](const QString &name) -> QString {
        // Calculated fields are worked out in the form and are no columns of the SQL text, so they
        // count as unreadable here.
        const Field *f = ds->findField(name);
        return f && !f->isCalculated() ? f->fieldName() : QString();
    };
    // Per total the sum it is, or the one the other is taken off (-1: none).
    struct Term
    {
        int from;
        int less;
    };
    QList<Term> terms;
    for (const ReportTotal &t : totals) {
        // Kept totals have a column under each total's own name, so differences and products need
        // no working out.
        if (!kept.isEmpty()) {
            terms.append({sumOf(t.field), -1});
            continue;
        }
        if (const QString read = readColumn(t.field); !read.isEmpty()) {
            terms.append({sumOf(read), -1});
            continue;
        }
        const bool product = !t.product.first.isEmpty();
        const auto &[a, b] = product ? t.product : t.difference;
        const QString first = readColumn(a), second = readColumn(b);
        // Also ends here for a calculated total that declares neither a difference nor a product,
        // as its names are empty.
        if (!ds->findField(t.field) || first.isEmpty() || second.isEmpty())
            return std::nullopt;
        if (product)
            terms.append({sumOf(QStringLiteral("CENTS_OF_PRODUCT(%1, %2)").arg(first, second)), -1});
        else
            terms.append({sumOf(first), sumOf(second)});
    }
    if (page.unsortedSql.isEmpty())
        return std::nullopt;
    // The three texts go in through one arg() call, so a pattern such as '%1' in the WHERE text is
    // not taken for a placeholder.
    const QString text = kept.isEmpty() ? totalsText(sums, page.unsortedSql)
                                        : QStringLiteral("SELECT %1 FROM %2\n%3").arg(sums.join(QStringLiteral(", ")), kept,
                                                                                    page.lastWhere);
    DataSet all(ds->connection(), text);
    // The text carries the same parameters as the rows' query, so their values have to come along.
    for (const QString &name : ds->paramNames())
        all.setParam(name, ds->param(name));
    try {
        all.open();
    } catch (const Exception &) {
        // Not reported to the user: the caller falls back to reading every row, which gives the
        // same totals more slowly.
        return std::nullopt;
    }
    if (all.fieldCount() != sums.size() || all.recordCount() != 1)
        return std::nullopt;
    // A sum of no rows is null: nothing.
    auto sum = [&](int column) { return all.rowValue(0, column).isNull() ? Decimal() : exactCell(all, 0, column); };
    QList<Decimal> result;
    for (const Term &t : terms)
        result << (t.less < 0 ? sum(t.from) : sum(t.from) - sum(t.less));
    // Kept totals that do not count the rows they stand for leave it unknown.
    const QVariant count = all.rowValue(0, 0);
    // COUNT(*) over no rows is 0, a known count. SUM(ROWSCOUNT) over no kept rows is null and
    // gives -1.
    const_cast<Page &>(page).rowsInAll = count.isNull() ? -1 : count.toInt();
    return result;
}

void TFormReportBase::writeFooters(Page &page, QVariantMap &variables)
{
    const ReportDefinition &d = page.definition;
    // First of all, so no footer of the previous result stays over the new rows.
    page.grid->clearFooters();
    if (d.totals.isEmpty())
        return;
    if (!d.totalLabelField.isEmpty())
        page.grid->setFooter(d.totalLabelField, ReportTotalLabel);
    const QList<Decimal> sums = exactSums(page);
    for (qsizetype i = 0; i < d.totals.size(); ++i) {
        const ReportTotal &t = d.totals[i];
        Decimal total = sums[i];
        // The finished sum is rounded, not the rows: three rows of 0.004 make 0.012 and show 0.01
        // in cents, where rounding each row would show 0.00.
        switch (t.sum) {
        case ReportTotal::Sum::Rounded: total = Money::roundLedger(total); break;
        case ReportTotal::Sum::Cents: total = Money::roundCents(total); break;
        case ReportTotal::Sum::Plain: break;
        }
        const QString text = d.fullValueFooters ? ReportFullFooterNumber(total, t.decimals)
                                                : Money::footerText(total, t.decimals);
        page.grid->setFooter(t.field, text);
        // The print gets the very text of the footer, so the two cannot differ; it replaces a
        // condition's variable of the same name.
        if (!t.variable.isEmpty())
            variables.insert(t.variable, text);
    }
}

// Sets the names in the map and leaves the report's other variables as they are.
void TFormReportBase::applyVariables(const QVariantMap &variables)
{
    for (auto it = variables.begin(); it != variables.end(); ++it)
        m_report->setVariable(it.key(), it.value());
}

// Prints the first page's result. Its rows are all read before the template is laid out, as the
// report walks the same data set the grid shows.
void TFormReportBase::print()
{
    const ReportDefinition &d = m_pages.front()->definition;
    if (!d.notQueriedText.isEmpty() && !m_dataSet->isActive()) {
        DialogRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text = d.notQueriedText;
        DialogService::instance().show(box);
        return;
    }
    const QString path = templatePath();
    // Without a template file nothing happens and no message is shown.
    if (!QFileInfo::exists(path))
        return;
    readAll();
    m_report->loadFromFile(path);
    // Those of the last query, not of what the panel holds now, so the printed conditions match
    // the printed rows.
    applyVariables(m_pages.front()->shown);
    bool prepared = false;
    {
        // Laid out before the preview opens, and its window gone by then.
        ProgressWhenLong progress(QStringLiteral("正在准备打印，请稍候......"), this);
        prepared = m_report->prepare([&progress](int done, int all) { return progress.step(done, all); });
    }
    if (!prepared) {
        // Preparing can fail in two ways: without a template loaded the form stays silent,
        // otherwise the user is told that printing was cancelled.
        if (!m_report->hasTemplate())
            return;
        DialogRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text = QStringLiteral("打印已取消。");
        DialogService::instance().show(box);
        return;
    }
    m_report->preview(this);
}

void TFormReportBase::printFormat()
{
    // Cleared before the variables are set, so the designer starts with those of the data shown.
    m_report->clear();
    applyVariables(m_pages.front()->shown);
    m_report->designFile(templatePath(), this);
}

bool TFormReportBase::exportData(int number)
{
    const Page &page = *m_pages.at(number);
    // The rows still to read are read as the file is written; the parts
    // read behind wait meanwhile.
    const ReadBehind::Hold hold(*m_readBehind);
    ProgressWhenLong progress(QStringLiteral("正在导出数据，请稍候......"), this);
    const DataSet *ds = page.dataSet;
    // The total for the progress display: the count found with the footers, else the rows read if
    // that is all of them, else 0 for unknown.
    const int total = page.rowsInAll >= 0 ? page.rowsInAll : ds && ds->allRead() ? ds->rowsRead() : 0;
    const bool written = exportDataGrid(*page.grid, page.definition.exportTitle, page.definition.exportFormat,
                                        [&progress](int done, int all) { return progress.step(done, all); }, total);
    return written;
}

void TFormReportBase::openCurrentBill()
{
    // The page on show. currentIndex() is -1 when no tab is current, which max() turns into the
    // first page.
    const Page &page = *m_pages.at(m_tabs ? std::max(0, m_tabs->currentIndex()) : 0);
    DataSet *ds = page.dataSet;
    if (!ds->isActive() || ds->isEmpty())
        return;
    // The rows of a page that opens bills must have both BILLTYPE and BILLID.
    OpenBillByType(ds->fieldByName(QStringLiteral("BILLTYPE"))->asInteger(),
                   ds->fieldByName(QStringLiteral("BILLID"))->asString());
}

void TFormReportBase::editColumns()
{
    // Works on the first page's grid, the one connectForm() gave to m_operation.
    m_operation->EditColumnLayout();
}
