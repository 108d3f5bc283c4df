#pragma once

#include "core/UFormRootP.h"
#include "database/ProcedureContract.h"
#include "database/WhereReport.h"
#include "platform/DataSet.h"
#include "platform/ExportFile.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class ConditionPanel;
class DataGrid;
class QAction;
class QToolBar;
class QTabWidget;
class Report;
class ReportFilter;
class ReportTree;
class StoredProc;
class TDBOperation;

// How a report's conditions reach the database.
enum class ReportDataStyle {
    View,               // the form's SELECT over a view, with the WHERE text
    WhereProcedure,     // a procedure taking the whole WHERE text
    TypedProcedure,     // a procedure with one typed parameter per condition
};

// A typed report procedure: its contract's call, the inputs read from the
// form (its filters mostly) when the query runs. Made by reportCall().
struct ReportCall
{
    QString procedure;
    std::function<void(StoredProc &)> prepare;
};

// The call of `contract` with the inputs `inputs` returns at each query.
template <typename In, typename Out, typename Inputs>
ReportCall reportCall(const ProcedureContract<In, Out> &contract, Inputs inputs)
{
    static_assert(std::is_same_v<std::invoke_result_t<Inputs>, In>, "the inputs are the contract's");
    return {contract.name(), [&contract, inputs = std::move(inputs)](StoredProc &proc) {
                contract.prepare(proc, inputs());
            }};
}

// A footer total: the column's sum, how it is rounded, its decimals and
// the print variable that receives the footer text.
struct ReportTotal
{
    enum class Sum { Plain, Rounded, Cents };
    QString field;
    Sum sum = Sum::Plain;
    int decimals = 2;
    QString variable;
    // A calculated column worked out on each row, exactly and unrounded, as
    // one read column less another: its total is the one's sum less the
    // other's, so the footers of a list read in parts need none of its rows.
    std::pair<QString, QString> difference;
    // One worked out on each row as one read column times another, rounded
    // to cents: its total is summed from those two columns alone.
    std::pair<QString, QString> product;
};

// A result shown as a tree: each row under the row whose key equals its
// parent field; rows whose parent is no row of the result stand at the top.
// The grid stays, hidden, for the export of the flat rows.
struct ReportTreeResult
{
    QString keyField;                           // empty: no tree
    QString parentField;
    QList<QPair<QString, QString>> columns;     // field and title
    QString sortField;                          // siblings by it, descending
    QString sumField;                           // its footer: the top rows' sum
    int sumDecimals = 2;
};

// What a report form declares; the base form does the rest.
struct ReportDefinition
{
    QString formName;               // opened by, column layout key, template name
    QString caption;
    QString queryCaption = QStringLiteral("查询");      // or "汇总"
    ReportDataStyle style = ReportDataStyle::View;

    // View style: the statement's lines around the WHERE text.
    QStringList selectLines;
    QString viewName;
    QString whereHead = QStringLiteral("  where  1  = 1");
    QString groupBy;
    QString orderBy;
    // The view read when the query runs, in place of viewName (kept totals
    // chosen by the conditions).
    std::function<QString()> view;
    // Kept totals the footers read in place of an aggregate of the rows,
    // asked when the query runs: a table on whose columns the WHERE text of
    // the conditions set holds as it is, with a column of each total's
    // name and ROWSCOUNT, the rows each of its rows stands for (null when
    // it does not count them); empty when the conditions need the rows.
    std::function<QString()> keptTotals;
    // The view the rows are read from in their order, in place of the one
    // the totals read (PostgreSQL's lines merged in bill order, slower to
    // sum); none: the same. A list view of a union holds both halves.
    std::function<QString()> listView;
    // A second table read by the same select lines and WHERE text and
    // joined by " UNION " before the GROUP BY and ORDER BY lines.
    QString unionViewName;
    // No row of the one table can equal a row of the other or of its own
    // (each carries its table's key and a bill type of its own): the two
    // are joined by " UNION ALL ", as the same rows without a look for
    // repeats, which took seconds over a month of bills.
    bool unionRowsApart = false;

    // The sort line read when the query runs, in place of orderBy (a
    // sort choice of the panel).
    std::function<QString()> order;

    // Procedure styles.
    QString procedureName;
    const WhereReport::Call *whereCall = nullptr;   // the WHERE-text style's procedure
    ReportCall call;                // typed style; none: the procedure without inputs

    // The condition panel's filters in the order it shows and tests them;
    // the panel takes them over. The typed call reads its inputs from them.
    QList<ReportFilter *> filters;

    QStringList columns;            // the grid's default column list
    QList<CalculatedField> calculatedFields;        // money with its scale
    // calcColumns works every calculated field of the rows read out over
    // whole columns; calcFields runs only for a row posted or restored.
    bool figuresByColumn = false;
    QString totalLabelField;        // its footer shows "     合       计"
    QList<ReportTotal> totals;

    QString dataSetDisplayName;     // how templates name the data set
    QString templateName;           // empty: formName
    QString exportTitle;
    GridExportFormat exportFormat = GridExportFormat::Sylk;
    QString notQueriedText;         // print refusal before a query; empty: none
    bool drillDown = false;         // rows are bills: "单据" and double-click
    bool columnLayout = true;       // "设置列" and the stored layout
    bool printable = true;          // "打印" and "打印格式"
    // Footers show the whole total at their decimals, not cut to ten
    // significant digits.
    bool fullValueFooters = false;
    // The typed procedure sums the totals' columns over every row in its
    // own pass (QueryTotals): its first rows are shown with those footers
    // before the rest are read.
    bool totalsFromProcedure = false;
    // The result sits on a tab page of this caption, with its conditions,
    // query and export buttons in one row above its grid; build() takes
    // the other pages. Empty: one result under the toolbar's buttons.
    QString pageCaption;
    ReportTreeResult tree;
};

// The footer label of the name column.
inline const QString ReportTotalLabel = QStringLiteral("     合       计");

// A footer number is Money::footerText (ten significant digits); this is
// the whole value rounded half up to the decimals, thousands separated.
QString ReportFullFooterNumber(const Decimal &value, int decimals);

// The report form: toolbar, condition panel, grid with footer, the data
// set of its style, print and print format through its report component,
// export, drill-down and column set-up. A report declares itself in its
// constructor (definition with its filters and its call) and builds from
// the declaration in one step (build()); it adds its hooks.
class TFormReportBase : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormReportBase(QWidget *parent = nullptr);
    ~TFormReportBase() override;

    const ReportDefinition &definition(int page = 0) const;
    ConditionPanel *panel(int page = 0) const;
    DataGrid *grid(int page = 0) const;
    DataSet *dataSet(int page = 0) const;
    // The tree of a page declared with one, else null.
    ReportTree *tree(int page = 0) const;
    int pageCount() const { return int(m_pages.size()); }
    // The tabs of a form with pages, else null.
    QTabWidget *tabs() const { return m_tabs; }
    Report *report() const { return m_report; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *action(const QString &caption) const;

    // 查询 / 汇总: runs the query and writes the footers. A refused query
    // raises the database's error; the previous result's totals stay.
    // Pages query one at a time; the others stay as they were.
    void query(int page = 0);
    // 打印: previews the template with the conditions of the data shown.
    void print();
    // 打印格式: the designer on the template; a missing file raises.
    void printFormat();
    // 导出数据 (of a page).
    bool exportData(int page = 0);
    // 单据 / double-click.
    void openCurrentBill();
    // 设置列.
    void editColumns();

    // A list report shows its first rows and exact footers at once and
    // reads the rest behind them, a part per turn of the event loop, with
    // a mark of how far it is; print, export and anything that needs every
    // row read the rest first. How many rows come at once and per part
    // (tests make them small).
    static void setRowsInParts(int first, int perPart);
    // Whether a page's rows are all read.
    bool allRead(int page = 0) const;
    // Reads the rest of a page's rows now, under the wait window.
    void readAll(int page = 0);

    // The print variables of the last query: its conditions and totals.
    const QVariantMap &shownVariables(int page = 0) const;
    // The WHERE text of the last view or WHERE-text query.
    const QString &lastWhereText(int page = 0) const;
    QString templatePath() const;

protected:
    // Builds the form from its declaration, once, in its constructor: the
    // condition panel, data set, grid, footers and toolbar. A form with tab
    // pages names its first page in `definition` and declares the others
    // in `pages`; the first one's form name and caption are the form's.
    void build(ReportDefinition definition, QList<ReportDefinition> pages = {});

    // Runs first when the query button is pressed.
    virtual void prepareQuery();
    // Keeps `held` from here (prepareQuery) to the end of the query,
    // however it ends: what the query's parts share, one read of the
    // books for two procedures.
    void holdWhileQuerying(std::shared_ptr<void> held);
    // Per-row calculated fields of any page's data set; the base fills none.
    virtual void calcFields(DataSet &row);
    // Calculated fields filled over all rows at once after calcFields ran
    // for each (dataSet's onCalcColumns; without calcFields for a page
    // declared figuresByColumn): the look-up fill-ins and names of TDmData
    // fill whole columns when called from here, figures read and write
    // whole columns (DataSet::decimalColumn, setDecimalColumn).
    virtual void calcColumns(DataSet &rows);
    // A field of the report's data set by its name, found once per open:
    // calcFields runs for every row. `name` is a string literal.
    Field *rowField(const char *name) const;

    // Print variables the query sets besides the panel's (for example a
    // choice list's text); the base adds none.
    virtual void addQueryVariables(QVariantMap &variables) const;

private:
    struct Page;
    Page &newPage(ReportDefinition definition);
    void connectForm();
    void buildPage(Page &page);
    void layOutPages();
    void openView(Page &page);
    void openProcedure(Page &page);
    // Also hands the footer texts to the totals' print variables.
    void writeFooters(Page &page, QVariantMap &variables);
    QList<Decimal> exactSums(const Page &page) const;
    // The totals of every row of a page read in part, as its procedure
    // summed them; nothing when it did not sum each total's column.
    std::optional<QList<Decimal>> procedureSums(const Page &page) const;
    // The totals of every row of a page read in part, from the same text;
    // nothing when a total is not one of its columns.
    std::optional<QList<Decimal>> sumsOfAllRows(const Page &page) const;
    void applyVariables(const QVariantMap &variables);

    std::vector<std::unique_ptr<Page>> m_pages;
    QToolBar *m_toolBar;
    QTabWidget *m_tabs = nullptr;
    // The first page's, as most forms have only it.
    ConditionPanel *m_panel;
    DataGrid *m_grid;
    DataSet *m_dataSet = nullptr;
    Report *m_report;
    TDBOperation *m_operation;
    class QLabel *m_progress;
    class ReadBehind *m_readBehind;
    std::vector<std::shared_ptr<void>> m_heldWhileQuerying;
    mutable QHash<const char *, Field *> m_rowFields;
    mutable quint64 m_rowFieldsLayout = 0;
};
