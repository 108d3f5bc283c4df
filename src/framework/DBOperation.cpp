/*
 * Runs the record commands of a bill form on its master, line and sub-line datasets, mostly by
 * passing them to m_access. The master's list is an exception: it is held as a BillWindow, and a
 * move past its edge closes all the datasets, reads the next window and opens them again. Such a
 * shift happens only while the master has no unsaved change. The rest asks whether to save changes
 * and reads single master fields for the commands. A SilentAbort stops a command and passes
 * through reportErrors() without a message.
 */
#include "DBOperation.h"

#include "core/b_Global.h"

#include <QScopeGuard>

TDBOperation::TDBOperation(QObject *owner)
    : QObject(owner),
      GetMaxKeyVSql(QStringLiteral("select max(fhdh) from fhdm where substring(fhdh,7,8)='20000511' and "
                                   "substring(fhdh,3,4)='0001'"))
{
}

TDBOperation::~TDBOperation() = default;

// --- dataset operations: each one through the owned transaction helper ---

bool TDBOperation::SaveDataSet(DataSet *dataSet)
{
    return m_access.SaveDataSet(dataSet, AConnection);
}

bool TDBOperation::SaveMasterDetail()
{
    // The datasets are handed over at each save, so one assigned since the last save is the one
    // used.
    m_access.SetSaveParams(mDataSet, dDataSet, AConnection);
    return m_access.SaveMasterDetail();
}

bool TDBOperation::SaveMasterDetailSub()
{
    m_access.SetSaveParamsSub(mDataSet, dDataSet, AConnection, SDataSet);
    return m_access.SaveMasterDetailSub();
}

bool TDBOperation::AppendRecord(DataSet *dataSet) { return m_access.AppendRecord(dataSet); }
bool TDBOperation::InsertRecord(DataSet *dataSet) { return m_access.InsertRecord(dataSet); }
bool TDBOperation::EditRecord(DataSet *dataSet) { return m_access.EditRecord(dataSet); }
bool TDBOperation::PostRecord(DataSet *dataSet) { return m_access.PostRecord(dataSet); }
bool TDBOperation::CancelRecord(DataSet *dataSet) { return m_access.CancelRecord(dataSet); }
bool TDBOperation::DeleteRecord(DataSet *dataSet) { return m_access.DeleteRecord(dataSet); }

bool TDBOperation::DeleteMasterDetail(DataSet *master, DataSet *detail)
{
    return m_access.DeleteMasterDetail(master, detail);
}

bool TDBOperation::DeleteMasterDetailSub(DataSet *master, DataSet *detail, DataSet *subDetail)
{
    return m_access.DeleteMasterDetailSub(master, detail, subDetail);
}

void TDBOperation::CloseDataSet(DataSet *dataSet) { m_access.CloseDataSet(dataSet); }
bool TDBOperation::RefreshDataSet(DataSet *dataSet) { return m_access.RefreshDataSet(dataSet); }

// --- the bill list, a window at a time ---

void TDBOperation::OpenDataSet(DataSet *dataSet)
{
    // adopt() is tested last because it changes the window; a dataset that is not the closed
    // master must not get that far. After a windowed open the cursor goes to the last bill only if
    // earlier bills lie outside the window.
    if (!dataSet || dataSet != mDataSet || dataSet->isActive() || !m_window.adopt(*dataSet)) {
        m_access.OpenDataSet(dataSet);
        return;
    }
    // The newest bills are read first; the index gives them at once
    // however long the list.
    if (openWindow(BillWindow::toEnd(BillWindow::End::Last)) && !m_window.reaches(BillWindow::End::First))
        m_access.LastRecord(dataSet);
}

// A shift closes the master, which would drop an open edit or pending updates, so it is allowed
// only in browse state with nothing pending. Otherwise moves stay within the rows already read.
bool TDBOperation::windowMoves(const DataSet *dataSet) const
{
    return dataSet && dataSet == mDataSet && dataSet->isActive() && m_window.holds(*dataSet)
           && dataSet->state() == DataSetState::Browse && !dataSet->hasPendingUpdates();
}

// The master must be closed, as aim() sets a new text on it. The window's end flags are updated
// only after a successful open, since they are judged by the rows that came back.
bool TDBOperation::openWindow(const BillWindow::Aim &aim)
{
    if (!reportErrors([&] { m_window.aim(*mDataSet, aim); }))
        return false;
    const bool opened = m_access.OpenDataSet(mDataSet);
    if (opened)
        m_window.opened(*mDataSet);
    return opened;
}

void TDBOperation::shiftWindow(const BillWindow::Aim &aim)
{
    DataSet *master = mDataSet;
    const QList<DataSet *> lines{SDataSet, dDataSet};
    master->disableControls();
    for (DataSet *ds : lines)
        if (ds)
            ds->disableControls();
    // The guard switches the controls on again on every way out, exceptions included, to match the
    // calls above.
    const auto resume = qScopeGuard([&] {
        master->enableControls();
        for (DataSet *ds : lines)
            if (ds)
                ds->enableControls();
    });
    // Sub-lines close first, then lines, then the master; the loop at the end opens the lines in
    // the reverse order, once the master has its new rows.
    for (DataSet *ds : lines)
        m_access.CloseDataSet(ds);
    m_access.CloseDataSet(master);
    openWindow(aim);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        m_access.OpenDataSet(*it);
}

void TDBOperation::FirstRecord(DataSet *dataSet)
{
    // The shift brings in the right window; the move after it sets the cursor.
    if (windowMoves(dataSet) && !m_window.reaches(BillWindow::End::First))
        shiftWindow(BillWindow::toEnd(BillWindow::End::First));
    m_access.FirstRecord(dataSet);
}

void TDBOperation::LastRecord(DataSet *dataSet)
{
    if (windowMoves(dataSet) && !m_window.reaches(BillWindow::End::Last))
        shiftWindow(BillWindow::toEnd(BillWindow::End::Last));
    m_access.LastRecord(dataSet);
}

void TDBOperation::PriorRecord(DataSet *dataSet)
{
    // Example: with bills 1001 to 2000 held and the cursor on 1001, the window before is read and
    // the cursor set to its last row, bill 1000. If the list has no earlier bill, the ordinary
    // move below runs.
    if (windowMoves(dataSet) && dataSet->recNo() == 0 && !m_window.reaches(BillWindow::End::First)) {
        std::optional<BillWindow::Aim> before;
        if (reportErrors([&] { before = m_window.beyond(*dataSet, BillWindow::End::First); }) && before) {
            shiftWindow(*before);
            m_access.LastRecord(dataSet);
            return;
        }
    }
    m_access.PriorRecord(dataSet);
}

void TDBOperation::NextRecord(DataSet *dataSet)
{
    // The mirror case: from the last row held the next window is read. No move follows, because
    // the bill wanted is the first row of the new window.
    if (windowMoves(dataSet) && dataSet->recNo() == dataSet->recordCount() - 1
        && !m_window.reaches(BillWindow::End::Last)) {
        std::optional<BillWindow::Aim> after;
        if (reportErrors([&] { after = m_window.beyond(*dataSet, BillWindow::End::Last); }) && after) {
            shiftWindow(*after);
            return;
        }
    }
    m_access.NextRecord(dataSet);
}

// --- the unsaved-changes question ---

void TDBOperation::AskSaveDouble(bool pending)
{
    askSave(pending, Shape::Double);
}

void TDBOperation::AskSaveSingle(bool pending)
{
    askSave(pending, Shape::Single);
}

void TDBOperation::askSave(bool pending, Shape shape)
{
    // With nothing pending the command goes on without a question.
    if (!pending)
        return;
    // A bill with sub-lines is saved or dropped whole.
    if (shape == Shape::Double && SDataSet)
        shape = Shape::Three;
    // 0 saves, 1 drops the changes, and any other answer throws, so that the command that asked
    // does not go on.
    const int answer = Global->Dialog.AskYesNoCancel(QStringLiteral("当前数据资料已被修改，是否需要保存？"),
                                                     ApplicationTitle());
    if (answer == 0) {
        // The form's own save runs every check a save from its toolbar runs.
        if (m_saveHandler)
            m_saveHandler();
        else if (shape == Shape::Single)
            SaveBillSingle();
        else if (shape == Shape::Three)
            SaveBillThree();
        else
            SaveBillDouble();
    } else if (answer == 1) {
        // Dropping goes by the shape alone; the form's save handler has no part in it.
        if (shape == Shape::Single)
            CancelBillSingle();
        else if (shape == Shape::Three)
            CancelBillThree();
        else
            CancelBillDouble();
    } else {
        throw SilentAbort();
    }
}

void TDBOperation::abortWhilePending() const
{
    if (NeedSaveFlag)
        throw SilentAbort();
}

// --- what the commands read of the bill ---

QString TDBOperation::fieldText(const DataSet *dataSet, const char *name)
{
    // A closed dataset, a missing current row and an unknown field all read as "", so the callers
    // below need no checks of their own.
    if (!dataSet || !dataSet->isActive() || dataSet->recNo() < 0)
        return {};
    const Field *field = dataSet->findField(QString::fromLatin1(name));
    return field ? field->asString() : QString();
}

bool TDBOperation::reportErrors(const std::function<void()> &step)
{
    // The SilentAbort clause stays before the general one, so that a quiet stop reaches the caller
    // instead of being shown as an error. Exceptions of other kinds are not caught here.
    try {
        step();
        return true;
    } catch (const SilentAbort &) {
        throw;
    } catch (const Exception &e) {
        Global->Dialog.ShowError(e.message() + QLatin1Char(' ') + e.className());
        return false;
    }
}

bool TDBOperation::isEditing() const
{
    return mDataSet && mDataSet->isEditing();
}

bool TDBOperation::isPosted() const
{
    // The flag is compared as a number, so "1" and "1.0" both count as posted; empty or other text
    // does not.
    bool isNumber = false;
    const double flag = fieldText(mDataSet, "FLAGPOST").trimmed().toDouble(&isNumber);
    return isNumber && flag == 1;
}

int TDBOperation::billType() const
{
    // Read through double so that "2.0" gives 2; text that is no number, or no bill at all, gives
    // 0.
    return int(fieldText(mDataSet, "BILLTYPE").trimmed().toDouble());
}

QString TDBOperation::masterBillId() const
{
    return fieldText(mDataSet, "BILLID");
}
