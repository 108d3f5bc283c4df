#pragma once

#include "core/UFormRootP.h"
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

class ConditionPanel;
class DataGrid;
class QAction;
class QToolBar;
class Report;
class TDBOperation;

// How a report's conditions reach the database.
enum class ReportDataStyle {
    View,               // the form's SELECT over a view, with the WHERE text
    WhereProcedure,     // a procedure taking the whole WHERE text
    TypedProcedure,     // a procedure with one typed parameter per condition
};

// One parameter of a report procedure, set by position; `value` reads the
// panel when the query runs.
struct ReportParam
{
    QString name;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
    std::function<QVariant()> value;
};

// A footer total: the column's sum, how it is rounded, its decimals and
// the print variable that receives the footer text.
struct ReportTotal
{
    enum class Sum { Plain, Rounded, Cents };
    QString field;
    Sum sum = Sum::Plain;
    int decimals = 2;
    QString variable;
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
    // A second table read by the same select lines and WHERE text and
    // joined by " UNION " before the GROUP BY and ORDER BY lines.
    QString unionViewName;

    // Procedure styles.
    QString procedureName;
    QString whereParamName = QStringLiteral("@WHERESTING");
    int whereParamSize = 1800;
    QList<ReportParam> params;      // typed style, in declared order

    QStringList columns;            // the grid's default column list
    QList<QPair<QString, FieldType>> calculatedFields;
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
};

// The footer label of the name column.
inline const QString ReportTotalLabel = QStringLiteral("     合       计");

// A footer number: rounded to 10 significant digits, then written with
// thousands separators and the decimals given.
QString ReportFooterNumber(double value, int decimals);
// The whole value rounded half up to the decimals, thousands separated.
QString ReportFullFooterNumber(const Decimal &value, int decimals);

// The report form: toolbar, condition panel, grid with footer, the data
// set of its style, print and print format through its report component,
// export, drill-down and column set-up. A report declares itself in its
// constructor (definition, filters, then finishSetup()) and adds its hooks.
class TFormReportBase : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormReportBase(QWidget *parent = nullptr);
    ~TFormReportBase() override;

    const ReportDefinition &definition() const { return m_definition; }
    ConditionPanel *panel() const { return m_panel; }
    DataGrid *grid() const { return m_grid; }
    DataSet *dataSet() const { return m_dataSet; }
    Report *report() const { return m_report; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *action(const QString &caption) const;

    // 查询 / 汇总: runs the query and writes the footers. A refused query
    // raises the database's error; the previous result's totals stay.
    void query();
    // 打印: previews the template with the conditions of the data shown.
    void print();
    // 打印格式: the designer on the template; a missing file raises.
    void printFormat();
    // 导出数据.
    bool exportData();
    // 单据 / double-click.
    void openCurrentBill();
    // 设置列.
    void editColumns();

    // The print variables of the last query: its conditions and totals.
    const QVariantMap &shownVariables() const { return m_shown; }
    // The WHERE text of the last view or WHERE-text query.
    const QString &lastWhereText() const { return m_lastWhere; }
    QString templatePath() const;

protected:
    // Takes the declaration; call once from the constructor before the
    // filters are added.
    void setDefinition(ReportDefinition definition);
    ReportDefinition &mutableDefinition() { return m_definition; }
    // Builds the data set and the grid; call at the end of the constructor.
    void finishSetup();

    // Runs first when the query button is pressed.
    virtual void prepareQuery();
    // Per-row calculated fields; the base fills none.
    virtual void calcFields(DataSet &row);
    // A field of the report's data set by its name, found once per open:
    // calcFields runs for every row. `name` is a string literal.
    Field *rowField(const char *name) const;

    // Print variables the query sets besides the panel's (for example a
    // choice list's text); the base adds none.
    virtual void addQueryVariables(QVariantMap &variables) const;

private:
    void openView();
    void openProcedure(const QList<ReportParam> &params);
    // Also hands the footer texts to the totals' print variables.
    void writeFooters(QVariantMap &variables);
    double sum(const ReportTotal &total) const;
    Decimal exactSum(const ReportTotal &total) const;
    void applyVariables(const QVariantMap &variables);

    ReportDefinition m_definition;
    QToolBar *m_toolBar;
    ConditionPanel *m_panel;
    DataGrid *m_grid;
    DataSet *m_dataSet = nullptr;
    Report *m_report;
    TDBOperation *m_operation;
    QVariantMap m_shown;
    QString m_lastWhere;
    mutable QHash<const char *, Field *> m_rowFields;
    mutable quint64 m_rowFieldsLayout = 0;
};
