/*
 * Shows the posted bills of one accounting period and lets the user export them or open one. The
 * constructor builds the window and opens the list of periods, which FormShow copies into the
 * combo box. query() then runs the stored procedure for the chosen period and, once it is open,
 * starts the ReadBehind that fetches the remaining rows and reports in the label under the grid.
 * Grid, export and bill opening all share the one data set m_proc.
 */
#include "UFormYYYYMMBILLCX.h"

#include "core/Udlgbox.h"
#include "database/PostingSequence.h"

#include "core/BillDispatcher.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "ReadBehind.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/ExportFile.h"
#include "platform/StoredProc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A period of a busy year holds half a million bills: the first screen
// comes at once, the rest is read behind it in parts.
constexpr int FirstRows = 500;
constexpr int RowsPerPart = 20000;

} // namespace

TFormYYYYMMBILLCX::TFormYYYYMMBILLCX(QWidget *parent)
    : TFormRoot(parent)
{
    setWindowTitle(QStringLiteral("单据记帐顺序表"));
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    // Newest period first, so index 0, which FormShow selects, is the latest one.
    m_periodList = new DataSet(connection, QStringLiteral("SELECT distinct yyyymm from DETAILBILLFLOW\norder by  yyyymm DESC"), this);
    m_proc = new StoredProc(connection, PostingSequenceCall::PostedBills.name(), this);
    m_proc->setFieldType(QStringLiteral("BILLDATE"), FieldType::Date);
    // Set before the first open, so that opening need not wait for a whole period; ReadBehind
    // brings in the rest in parts of RowsPerPart.
    m_proc->setReadAhead(FirstRows);
    for (const char *name : {"VENDORNAME", "CLIENTNAME", "BUMENNAME", "EMPNAME"})
        m_proc->addCalculatedField(QLatin1String(name), FieldType::String, 48);
    // The list is only read: the names of each part's rows are filled by
    // the column, each name looked up once.
    m_proc->onCalcColumns = [](DataSet &ds) {
        DmData->FillVendorNames(&ds, "VENDORID", "VENDORNAME");
        DmData->FillClientNames(&ds, "CLIENTID", "CLIENTNAME");
        DmData->FillBumenNames(&ds, "BUMENID", "BUMENNAME");
        DmData->FillEmployNames(&ds, "EMPID", "EMPNAME");
    };

    auto *toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(toolbar->addAction(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    connect(toolbar->addAction(QStringLiteral("查询")), &QAction::triggered, this, &TFormYYYYMMBILLCX::query);
    connect(toolbar->addAction(QStringLiteral("导出数据")), &QAction::triggered, this, &TFormYYYYMMBILLCX::exportData);
    connect(toolbar->addAction(QStringLiteral("单据")), &QAction::triggered, this, &TFormYYYYMMBILLCX::openCurrentBill);

    m_periods = new QComboBox(this);
    m_periods->setEditable(false);
    auto *band = new QHBoxLayout;
    band->addWidget(new QLabel(QStringLiteral("请选择会计期间"), this));
    band->addWidget(m_periods);
    band->addStretch();

    m_grid = new DataGrid(this);
    m_grid->setColumnList({QStringLiteral("BILLDATE\t10\t单据日期"), QStringLiteral("BILLCODE\t20\t单据号"),
                           QStringLiteral("VENDORNAME\t20\t供应商"), QStringLiteral("CLIENTNAME\t20\t客户"),
                           QStringLiteral("OLDBILLCODE\t16\t原始单号"), QStringLiteral("BUMENNAME\t20\t部门"),
                           QStringLiteral("MAKEMAN\t8\t制单人"), QStringLiteral("POSTMAN\t8\t记帐人"),
                           QStringLiteral("EMPNAME\t8\t业务员"), QStringLiteral("MEMO\t50\t备注")});
    m_grid->setEditable(false);
    m_grid->setDataSet(m_proc);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &TFormYYYYMMBILLCX::openCurrentBill);

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("ReadProgress"));
    m_progress->hide();
    m_readBehind = new ReadBehind(m_progress, RowsPerPart, this);
    m_readBehind->watch(m_proc);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(band);
    layout->addWidget(m_grid);
    layout->addWidget(m_progress);
    // Opened once, here: FormShow walks this same result each time, so the combo box holds the
    // periods known when the window was built.
    m_periodList->open();
}

DataSet *TFormYYYYMMBILLCX::result() const { return m_proc; }

void TFormYYYYMMBILLCX::FormShow()
{
    // No control rights on this form: the root's show step is replaced.
    m_periods->clear();
    for (m_periodList->first(); !m_periodList->eof(); m_periodList->next())
        m_periods->addItem(m_periodList->fieldByName(QStringLiteral("yyyymm"))->asString());
    if (m_periods->count() > 0)
        m_periods->setCurrentIndex(0);
}

void TFormYYYYMMBILLCX::query()
{
    m_grid->setEnabled(false);
    m_proc->disableControls();
    // The destructor undoes both steps above on every way out, also when preparing or opening
    // throws; without it a failed query would leave the grid disabled.
    struct Resume
    {
        TFormYYYYMMBILLCX *form;
        ~Resume()
        {
            form->m_proc->enableControls();
            form->m_grid->setEnabled(true);
        }
    } resume{this};
    // At most six characters go to the procedure: an entry "20240115" would be sent as "202401",
    // and an empty combo box sends an empty string.
    PostingSequenceCall::PostedBills.prepare(*m_proc, {m_periods->currentText().left(6).trimmed()});
    RunQueryWithWaitBox(windowTitle(), [this] { m_proc->open(); });
    // Reached only when the open succeeded, since an exception above leaves the function first.
    m_readBehind->start();
}

bool TFormYYYYMMBILLCX::allRead() const
{
    return m_readBehind->allRead();
}

void TFormYYYYMMBILLCX::openCurrentBill()
{
    if (!m_proc->isActive() || m_proc->isEmpty())
        return;
    // Neither field has a grid column; both are read from the current row of m_proc, the data set
    // the grid shows.
    OpenBillByType(m_proc->fieldByName(QStringLiteral("BILLTYPE"))->asInteger(),
                   m_proc->fieldByName(QStringLiteral("BILLID"))->asString());
}

void TFormYYYYMMBILLCX::exportData()
{
    GridExport request;
    request.dataSet = m_proc;
    request.target.title = QStringLiteral("单据记帐顺序表");
    request.target.filter = gridExportFilter();
    // The rest is read as the file is written, not behind it meanwhile.
    const ReadBehind::Hold hold(*m_readBehind);
    // The hold is a local declared before this call, so it lasts until the export has returned or
    // thrown.
    exportGrid(request);
}
