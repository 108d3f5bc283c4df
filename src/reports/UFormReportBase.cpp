#include "UFormReportBase.h"

#include "ConditionPanel.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/UDmData.h"
#include "core/syspublic.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DialogService.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QToolBar>
#include <QVBoxLayout>

QString ReportFooterNumber(double value, int decimals)
{
    return Money::footerText(Decimal::fromDouble(value), decimals);
}

QString ReportFullFooterNumber(const Decimal &value, int decimals)
{
    QString text = Money::round(value, decimals).toString(decimals);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    for (qsizetype at = point - 3; at > 0; at -= 3)
        text.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + text : text;
}

TFormReportBase::TFormReportBase(QWidget *parent)
    : TFormRoot(parent),
      m_toolBar(new QToolBar(this)),
      m_panel(new ConditionPanel(this)),
      m_grid(new DataGrid(this)),
      m_report(new Report(this)),
      m_operation(new TDBOperation(this))
{
    setObjectName(QStringLiteral("TFormReportBase"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_grid->setEditable(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setFooterVisible(true);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_definition.drillDown)
            openCurrentBill();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_panel);
    layout->addWidget(m_grid, 1);
}

TFormReportBase::~TFormReportBase() = default;

void TFormReportBase::setDefinition(ReportDefinition definition)
{
    m_definition = std::move(definition);
    setObjectName(m_definition.formName);
    SetFormCaption(this, m_definition.caption);
}

void TFormReportBase::finishSetup()
{
    const ReportDefinition &d = m_definition;
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    if (d.style == ReportDataStyle::View) {
        m_dataSet = new DataSet(connection, QString(), this);
        m_dataSet->setObjectName(QStringLiteral("AQrySum"));
    } else {
        m_dataSet = new StoredProc(connection, d.procedureName, this);
        m_dataSet->setObjectName(QStringLiteral("ADOStoredProc1"));
    }
    for (const auto &[name, type] : d.calculatedFields)
        m_dataSet->addCalculatedField(name, type, type == FieldType::String ? 100 : 0);
    if (!d.calculatedFields.isEmpty())
        m_dataSet->onCalcFields = [this](DataSet &row) { calcFields(row); };
    m_report->setDataSet(d.dataSetDisplayName, m_dataSet);

    m_grid->setColumnList(d.columns);
    m_grid->setDataSet(m_dataSet);

    m_operation->AConnection = connection;
    m_operation->MasterTableName = d.formName;
    m_operation->ProgName = QStringLiteral("NORVIKXP");
    m_operation->wwDBGridBill = m_grid->view();
    m_operation->dDataSet = m_dataSet;
    m_operation->FORMCOM = this;
    if (d.columnLayout)
        m_operation->LoadColumnLayout();

    const struct
    {
        const char *name;
        QString caption;
        void (TFormReportBase::*slot)();
        bool shown;
    } buttons[] = {
        {"ToolButton1", QStringLiteral("关闭"), nullptr, true},
        {"ToolButton5", d.queryCaption, &TFormReportBase::query, true},
        {"ToolButton8", QStringLiteral("打印"), &TFormReportBase::print, d.printable},
        {"ToolButton2", QStringLiteral("打印格式"), &TFormReportBase::printFormat, d.printable},
        {"ToolButton3", QStringLiteral("导出数据"), nullptr, true},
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
    connect(action(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    connect(action(QStringLiteral("导出数据")), &QAction::triggered, this, [this] { exportData(); });
}

QAction *TFormReportBase::action(const QString &caption) const
{
    for (QAction *a : m_toolBar->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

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
void TFormReportBase::calcFields(DataSet &) {}
void TFormReportBase::addQueryVariables(QVariantMap &) const {}

QString TFormReportBase::templatePath() const
{
    return Report::templatePath(m_definition.templateName.isEmpty() ? m_definition.formName
                                                                     : m_definition.templateName);
}

void TFormReportBase::query()
{
    prepareQuery();
    // The conditions are read once, before the query: they are those of
    // the data shown until the next query, for print as well.
    QVariantMap variables = m_panel->variables();
    addQueryVariables(variables);
    const ReportDefinition &d = m_definition;
    switch (d.style) {
    case ReportDataStyle::View:
        openView();
        break;
    case ReportDataStyle::WhereProcedure:
        m_lastWhere = m_panel->whereText(d.whereHead);
        openProcedure({{d.whereParamName, QMetaType::QString, d.whereParamSize, [w = m_lastWhere] { return w; }}});
        break;
    case ReportDataStyle::TypedProcedure:
        openProcedure(d.params);
        break;
    }
    writeFooters(variables);
    m_shown = variables;
    applyVariables(m_shown);
}

void TFormReportBase::openView()
{
    const ReportDefinition &d = m_definition;
    const QString where = m_panel->whereText(d.whereHead);
    QStringList lines = d.selectLines;
    lines << QStringLiteral(" From ") + d.viewName << where;
    if (!d.unionViewName.isEmpty())
        lines << QStringLiteral(" UNION ") << d.selectLines << QStringLiteral(" From ") + d.unionViewName << where;
    if (!d.groupBy.isEmpty())
        lines << d.groupBy;
    if (!d.orderBy.isEmpty())
        lines << d.orderBy;
    m_dataSet->close();
    m_dataSet->setSql(lines.join(QLatin1Char('\n')));
    m_dataSet->open();
    m_lastWhere = where;
}

void TFormReportBase::openProcedure(const QList<ReportParam> &params)
{
    auto *proc = static_cast<StoredProc *>(m_dataSet);
    m_grid->setEnabled(false);
    proc->disableControls();
    // The grid comes back also when the call fails.
    struct Resume
    {
        TFormReportBase *form;
        StoredProc *proc;
        ~Resume()
        {
            proc->enableControls();
            form->m_grid->setEnabled(true);
        }
    } resume{this, proc};
    proc->close();
    proc->clearParams();
    for (const ReportParam &p : params)
        proc->addParam(p.name, ParamDirection::Input, p.type, p.size, p.value ? p.value() : QVariant());
    proc->open();
}

double TFormReportBase::sum(const ReportTotal &total) const
{
    switch (total.sum) {
    case ReportTotal::Sum::Rounded: return m_operation->SumFieldRounded(m_dataSet, total.field);
    case ReportTotal::Sum::Cents: return m_operation->SumFieldToCents(m_dataSet, total.field);
    case ReportTotal::Sum::Plain: break;
    }
    return SumDataSetField(m_dataSet, total.field);
}

Decimal TFormReportBase::exactSum(const ReportTotal &total) const
{
    switch (total.sum) {
    case ReportTotal::Sum::Rounded: return Money::roundLedger(SumFieldDecimal(m_dataSet, total.field));
    case ReportTotal::Sum::Cents: return Money::roundCents(SumFieldDecimal(m_dataSet, total.field));
    case ReportTotal::Sum::Plain: break;
    }
    return SumFieldDecimal(m_dataSet, total.field);
}

void TFormReportBase::writeFooters(QVariantMap &variables)
{
    m_grid->clearFooters();
    if (m_definition.totals.isEmpty())
        return;
    if (!m_definition.totalLabelField.isEmpty())
        m_grid->setFooter(m_definition.totalLabelField, ReportTotalLabel);
    for (const ReportTotal &t : m_definition.totals) {
        const QString text = m_definition.fullValueFooters ? ReportFullFooterNumber(exactSum(t), t.decimals)
                                                           : ReportFooterNumber(sum(t), t.decimals);
        m_grid->setFooter(t.field, text);
        if (!t.variable.isEmpty())
            variables.insert(t.variable, text);
    }
}

void TFormReportBase::applyVariables(const QVariantMap &variables)
{
    for (auto it = variables.begin(); it != variables.end(); ++it)
        m_report->setVariable(it.key(), it.value());
}

void TFormReportBase::print()
{
    if (!m_definition.notQueriedText.isEmpty() && !m_dataSet->isActive()) {
        DialogRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text = m_definition.notQueriedText;
        DialogService::instance().show(box);
        return;
    }
    const QString path = templatePath();
    if (!QFileInfo::exists(path))
        return;
    m_report->loadFromFile(path);
    applyVariables(m_shown);
    m_report->preview(this);
}

void TFormReportBase::printFormat()
{
    m_report->clear();
    applyVariables(m_shown);
    m_report->designFile(templatePath(), this);
}

bool TFormReportBase::exportData()
{
    return exportDataGrid(*m_grid, m_definition.exportTitle, m_definition.exportFormat);
}

void TFormReportBase::openCurrentBill()
{
    if (!m_dataSet->isActive() || m_dataSet->isEmpty())
        return;
    OpenBillByType(m_dataSet->fieldByName(QStringLiteral("BILLTYPE"))->asInteger(),
                   m_dataSet->fieldByName(QStringLiteral("BILLID"))->asString());
}

void TFormReportBase::editColumns()
{
    m_operation->EditColumnLayout();
}
