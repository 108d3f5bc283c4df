/*
 * Moves through, refreshes and reopens the bill in the engine's data sets, reopens them on found
 * bills, and handles the column layouts of the lines' grid. Moving, refreshing and reopening first
 * pass askSave and abortWhilePending, so an exception from either leaves the data sets as they
 * were. FindBill and FindBillSFK hand the dialog the addresses of qryMasterSQLFIND and
 * qryDetailSQLFIND; OpenFoundBills later runs those two texts, so a find has to come before it.
 */
#include "DBOperation.h"

#include "ColumnLayout.h"
#include "ColumnLayoutDialogs.h"
#include "UDLGFrmFINDBILL.h"

#include "core/FormRegistry.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "platform/DataGrid.h"
#include "platform/Money.h"

#include <QAbstractItemView>
#include <QScopeGuard>

// --- moving, refreshing, reopening ---

void TDBOperation::FirstBillDouble() { move(Shape::Double, &TDBOperation::FirstRecord); }
void TDBOperation::PriorBillDouble() { move(Shape::Double, &TDBOperation::PriorRecord); }
void TDBOperation::NextBillDouble() { move(Shape::Double, &TDBOperation::NextRecord); }
void TDBOperation::LastBillDouble() { move(Shape::Double, &TDBOperation::LastRecord); }
void TDBOperation::FirstBillSingle() { move(Shape::Single, &TDBOperation::FirstRecord); }
void TDBOperation::PriorBillSingle() { move(Shape::Single, &TDBOperation::PriorRecord); }
void TDBOperation::NextBillSingle() { move(Shape::Single, &TDBOperation::NextRecord); }
void TDBOperation::LastBillSingle() { move(Shape::Single, &TDBOperation::LastRecord); }

// The step comes as a member pointer, so all eight moves share one guard sequence and differ only
// in the shape asked about and the record sought.
void TDBOperation::move(Shape shape, void (TDBOperation::*step)(DataSet *))
{
    askSave(NeedSaveFlag, shape);
    abortWhilePending();
    (this->*step)(mDataSet);
}

void TDBOperation::RefreshBillDouble()
{
    askSave(NeedSaveFlag, Shape::Double);
    abortWhilePending();
    RefreshDataSet(mDataSet);
    RefreshDataSet(dDataSet);
}

void TDBOperation::RefreshBillSingle()
{
    askSave(NeedSaveFlag, Shape::Single);
    abortWhilePending();
    RefreshDataSet(mDataSet);
}

void TDBOperation::ReopenBillDouble()
{
    askSave(NeedSaveFlag, Shape::Double);
    reopen({dDataSet, mDataSet});
}

void TDBOperation::ReopenBillThree()
{
    askSave(NeedSaveFlag, Shape::Three);
    // Listed innermost first: SDataSet, dDataSet and mDataSet close in this order, and reopen
    // walks the list backwards to open mDataSet, dDataSet, then SDataSet.
    reopen({SDataSet, dDataSet, mDataSet});
}

void TDBOperation::ReopenBillSingle()
{
    askSave(NeedSaveFlag, Shape::Single);
    reopen({mDataSet});
}

// Closes in the order given and opens in the reverse one (master first),
// then shows the last bill.
void TDBOperation::reopen(std::initializer_list<DataSet *> closing)
{
    // Checked before the first close, so an abort here leaves every data set open.
    abortWhilePending();
    for (DataSet *ds : closing)
        CloseDataSet(ds);
    for (auto it = std::rbegin(closing); it != std::rend(closing); ++it)
        OpenDataSet(*it);
    LastRecord(mDataSet);
}

// --- forms ---

void TDBOperation::OpenFormByName(const QString &formName, const QString &masterSql, const QString &detailSql,
                                  int mode)
{
    ::OpenFormByName(formName, masterSql, detailSql, mode);
}

void TDBOperation::SetFormCaption(QWidget *form, const QString &caption)
{
    ::SetFormCaption(form, caption);
}

namespace {

// The found texts replace the engine's find texts only when the user chose 查找.
bool findBill(TDBOperation &engine, FindVariant variant)
{
    // Without a connection the dialog is not run and the find texts keep their earlier values.
    if (!engine.AConnection)
        return false;
    return RunFindBill(engine.AConnection, variant, engine.MasterTableName, engine.DetailTableName,
                       &engine.qryMasterSQLFIND, &engine.qryDetailSQLFIND, engine.FORMCOM);
}

} // namespace

bool TDBOperation::FindBill()
{
    return findBill(*this, FindVariant::Bills);
}

bool TDBOperation::FindBillSFK()
{
    return findBill(*this, FindVariant::ReceiptsPayments);
}

// True means the found texts opened. When they fail, the former list is opened again, yet the
// result stays false, so a caller can tell the two apart.
bool TDBOperation::OpenFoundBills()
{
    DataSet *master = mDataSet;
    DataSet *lines = dDataSet;
    if (!master)
        return false;
    // A list held a window at a time is opened again from its own text.
    const QString oldMaster = m_window.holds(*master) ? m_window.listText() : master->sql();
    const QString oldLines = lines ? lines->sql() : QString();
    // The former text may need its parameter values again, so they are copied before setSql
    // replaces it; the found texts run without parameters.
    QVariantMap oldParams;
    for (const QString &name : master->paramNames())
        oldParams.insert(name, master->param(name));
    const auto openOn = [&](const QString &masterSql, const QString &linesSql, const QVariantMap &params) -> bool {
        master->disableControls();
        if (lines)
            lines->disableControls();
        // Runs on every way out, the early return and an exception included, so the controls
        // disabled above do not stay disabled.
        const auto resume = qScopeGuard([&] {
            master->enableControls();
            if (lines)
                lines->enableControls();
        });
        if (lines)
            lines->close();
        master->close();
        master->setSql(masterSql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            master->setParam(it.key(), it.value());
        if (lines)
            lines->setSql(linesSql);
        // A refusal of the master's text is shown by the open.
        OpenDataSet(master);
        // OpenDataSet can show an error without throwing, so the master's state decides; the lines
        // are not opened over a master that stayed closed.
        if (!master->isActive())
            return false;
        if (lines)
            lines->open();
        return true;
    };
    bool opened = false;
    reportErrors([&] { opened = openOn(qryMasterSQLFIND, qryDetailSQLFIND, {}); });
    // Entered after a refused master as well as after lines that failed to open. The lambda's own
    // result is dropped on purpose: success here only restores the old list.
    if (!opened)
        reportErrors([&] { openOn(oldMaster, oldLines, oldParams); });
    SetBillControls();
    return opened;
}

// The editor lives with the dictionaries; they register it as a command.
void TDBOperation::ShowFunctionCodes()
{
    FormRegistry::runCommand(QStringLiteral("ShowFunctionCodes"), {ProgName}, QStringLiteral("功能编码维护"));
}

// --- sums ---

// --- column layouts ---

void TDBOperation::LoadColumnLayout()
{
    DataGrid *grid = DataGrid::ofView(wwDBGridBill);
    if (!AConnection || !grid)
        return;
    DataSet *lines = dDataSet;
    // A layout that cannot be read leaves the form's own columns.
    QList<ColumnLayoutRow> rows;
    if (!reportErrors([&] { rows = ColumnLayout::read(*AConnection, MasterTableName, ProgName); }))
        return;
    // With no lines, or closed ones, no field can be looked up, so each name passes; only open
    // lines can rule a name out.
    const auto hasField = [lines](const QString &name) {
        return !lines || !lines->isActive() || lines->findField(name);
    };
    const ColumnLayout::Applied applied = ColumnLayout::apply(grid->columnList(), rows, hasField);
    // A hidden column takes effect twice: through the grid's entries here, and through the field's
    // own visible flag below.
    grid->setColumnList(applied.entries);
    if (lines)
        for (const QString &name : applied.hiddenFields)
            if (Field *field = lines->findField(name))
                field->setVisible(false);
}

void TDBOperation::EditColumnLayout()
{
    if (!AConnection)
        return;
    TDlgFrmSETCOL dialog(AConnection, MasterTableName, ProgName, FORMCOM);
    // Without a grid the dialog still runs, just with no columns offered.
    if (DataGrid *grid = DataGrid::ofView(wwDBGridBill)) {
        // The columns the grid can show: those of fields the lines have.
        const DataSet *lines = dDataSet;
        QStringList own;
        for (const QString &entry : grid->columnList())
            if (!lines || !lines->isActive() || lines->findField(GridColumn::parse(entry).field))
                own << entry;
        dialog.offerColumns(own);
    }
    dialog.run();
}

void TDBOperation::ShowColumnImport()
{
    if (!AConnection)
        return;
    TDlgFrmTxtInToDBSETCOL dialog(AConnection, ProgName, FORMCOM);
    dialog.exec();
}
