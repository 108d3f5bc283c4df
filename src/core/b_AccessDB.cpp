#include "b_AccessDB.h"

#include "b_Global.h"
#include "database/MasterReferences.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QVarLengthArray>

#include <optional>
#include <utility>

namespace {

// Switches off the display of some datasets for a scope, on every path.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(std::initializer_list<DataSet *> dataSets)
    {
        for (DataSet *ds : dataSets) {
            if (ds) {
                ds->disableControls();
                m_dataSets.append(ds);
            }
        }
    }
    ~ControlsDisabled()
    {
        for (DataSet *ds : m_dataSets)
            ds->enableControls();
    }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    QVarLengthArray<DataSet *, 3> m_dataSets;
};

void moveIfOpen(DataSet *ds, void (DataSet::*move)())
{
    if (ds && ds->isActive())
        (ds->*move)();
}

bool isBrowsing(const DataSet *ds)
{
    return ds && ds->isActive() && !ds->isEditing();
}

} // namespace

template <typename Command>
bool TAccessDB::guarded(Command command)
{
    try {
        command();
        return true;
    } catch (const SilentAbort &) {
        throw;
    } catch (const Exception &e) {
        showError(e);
        return false;
    }
}

void TAccessDB::reportConflict(const ConcurrentChangeError &conflict)
{
    LastSaveConflicted = true;
    if (Global)
        Global->Dialog.ShowWarning(conflict.message());
}

// A refusal of what the user entered or of a change another workstation
// overtook is a notice; anything else is an error with its class.
void TAccessDB::showError(const Exception &error)
{
    if (const auto *conflict = dynamic_cast<const ConcurrentChangeError *>(&error)) {
        reportConflict(*conflict);
        return;
    }
    if (dynamic_cast<const InputRefused *>(&error)) {
        if (Global)
            Global->Dialog.ShowWarning(error.message());
        return;
    }
    if (Global)
        Global->Dialog.ShowError(error.message() + QLatin1Char(' ') + error.className());
}

// --- navigation ---

void TAccessDB::FirstRecord(DataSet *dataSet) { moveIfOpen(dataSet, &DataSet::first); }
void TAccessDB::PriorRecord(DataSet *dataSet) { moveIfOpen(dataSet, &DataSet::prior); }
void TAccessDB::NextRecord(DataSet *dataSet) { moveIfOpen(dataSet, &DataSet::next); }
void TAccessDB::LastRecord(DataSet *dataSet) { moveIfOpen(dataSet, &DataSet::last); }

// --- guarded record commands ---

bool TAccessDB::AppendRecord(DataSet *dataSet)
{
    return isBrowsing(dataSet) && guarded([&] { dataSet->append(); });
}

bool TAccessDB::InsertRecord(DataSet *dataSet)
{
    return isBrowsing(dataSet) && guarded([&] { dataSet->insert(); });
}

bool TAccessDB::EditRecord(DataSet *dataSet)
{
    return isBrowsing(dataSet) && guarded([&] { dataSet->edit(); });
}

bool TAccessDB::RefreshDataSet(DataSet *dataSet)
{
    return isBrowsing(dataSet) && guarded([&] { dataSet->refresh(); });
}

// A record written at once that another workstation changed meanwhile is
// dropped and read again.
static void rereadAfterConflict(DataSet *dataSet)
{
    try {
        dataSet->cancel();
        if (!dataSet->hasPendingUpdates())
            dataSet->refresh();
    } catch (const Exception &) {
    }
}

bool TAccessDB::PostRecord(DataSet *dataSet)
{
    if (!dataSet || !dataSet->isEditing())
        return dataSet != nullptr;
    LastSaveConflicted = false;
    const bool ok = guarded([&] { dataSet->post(); });
    if (!ok && LastSaveConflicted && dataSet->writeMode() == WriteMode::Immediate)
        rereadAfterConflict(dataSet);
    return ok;
}

bool TAccessDB::CancelRecord(DataSet *dataSet)
{
    return dataSet && (!dataSet->isEditing() || guarded([&] { dataSet->cancel(); }));
}

bool TAccessDB::OpenDataSet(DataSet *dataSet)
{
    return dataSet && (dataSet->isActive() || guarded([&] { dataSet->open(); }));
}

bool TAccessDB::CloseDataSet(DataSet *dataSet)
{
    return dataSet && (!dataSet->isActive() || guarded([&] { dataSet->close(); }));
}

// --- deletes ---

bool TAccessDB::DeleteRecord(DataSet *dataSet)
{
    if (!dataSet)
        return false;
    bool deleted = false;
    const bool ran = guarded([&] {
        const int count = dataSet->recordCount();
        if (count < 0) {
            if (Global)
                Global->Dialog.ShowWarning(QStringLiteral("请选择要删除的数据！ "));
            return;
        }
        // An empty dataset may still show a bill being entered.
        if (count == 0 && dataSet->fieldByName(QStringLiteral("BILLID"))->asString().trimmed().isEmpty())
            return;
        std::optional<TransactionScope> together;
        if (dataSet->writeMode() == WriteMode::Immediate)
            LockMasterRowForDelete(dataSet, together);
        if (RefuseDeleteInUse(dataSet))
            return;
        // A row that refuses to go is reported by the caller's result only.
        try {
            dataSet->deleteRecord();
            if (together)
                together->commit();
            deleted = true;
        } catch (const SilentAbort &) {
            throw;
        } catch (const ConcurrentChangeError &e) {
            together.reset();
            reportConflict(e);
            rereadAfterConflict(dataSet);
        } catch (const Exception &) {
        }
    });
    return ran && deleted;
}

bool TAccessDB::deleteDetailRows(DataSet *detail)
{
    if (!guarded([&] { detail->first(); }))
        return false;
    while (!detail->eof()) {
        if (!DeleteRecord(detail))
            return false;
    }
    return true;
}

bool TAccessDB::deleteMasterAndDetail(DataSet *master, DataSet *detail, DataSet *subDetail)
{
    ControlsDisabled off{master, detail, subDetail};
    if (!deleteDetailRows(detail))
        return false;
    // The sub-detail rows go with the bill's lines by statement after the save.
    if (subDetail && !guarded([&] { subDetail->first(); }))
        return false;
    return DeleteRecord(master);
}

bool TAccessDB::DeleteMasterDetail(DataSet *master, DataSet *detail)
{
    return master && detail && deleteMasterAndDetail(master, detail, nullptr);
}

bool TAccessDB::DeleteMasterDetailSub(DataSet *master, DataSet *detail, DataSet *subDetail)
{
    return master && detail && subDetail && deleteMasterAndDetail(master, detail, subDetail);
}

// --- transactions ---

bool TAccessDB::StartTransaction(SqlConnection *connection)
{
    return connection && !connection->inTransaction() && guarded([&] { connection->beginTransaction(); });
}

bool TAccessDB::CommitTransaction(SqlConnection *connection)
{
    return connection && connection->inTransaction() && guarded([&] { connection->commit(); });
}

bool TAccessDB::RollbackTransaction(SqlConnection *connection)
{
    return connection && connection->inTransaction() && guarded([&] { connection->rollback(); });
}

// --- batch send ---

// A failed statement on PostgreSQL aborts the whole transaction, so each
// send gets a savepoint to return to before anything else runs on the
// connection (the error box, a re-send, the next dataset).
void TAccessDB::sendOnce(DataSet *dataSet)
{
    SqlConnection *connection = dataSet->connection();
    if (!connection || !connection->inTransaction()) {
        dataSet->applyUpdates();
        return;
    }
    const QString savepoint = connection->savepoint();
    try {
        dataSet->applyUpdates();
    } catch (...) {
        connection->rollbackToSavepoint(savepoint);
        throw;
    }
    connection->releaseSavepoint(savepoint);
}

bool TAccessDB::mayResend()
{
    if (RetriesLeft > 0) {
        --RetriesLeft;
        return true;
    }
    DialogRequest question;
    question.icon = DialogIcon::None;
    question.caption = QStringLiteral("多用户操作");
    question.text = QStringLiteral("此单据号已被其他用户站用，是否继续存盘");
    question.buttons = {DialogButton::Retry, DialogButton::Cancel};
    question.defaultButton = DialogButton::Retry;
    return DialogService::instance().show(question) == DialogButton::Retry;
}

bool TAccessDB::SendBatch(DataSet *dataSet)
{
    if (!dataSet || !PostRecord(dataSet))
        return false;
    // Rows of an immediate dataset were written by the post.
    if (dataSet->writeMode() != WriteMode::Cached)
        return true;
    for (;;) {
        try {
            sendOnce(dataSet);
            return true;
        } catch (const SilentAbort &) {
            throw;
        } catch (const DuplicateKeyError &e) {
            // Another workstation stored the same key first; the same rows
            // go again once it is gone, or when the user says so.
            showError(e);
            if (!mayResend())
                return false;
        } catch (const Exception &e) {
            showError(e);
            return false;
        }
    }
}

// --- saves ---

void TAccessDB::SetSaveParams(DataSet *master, DataSet *detail, SqlConnection *connection)
{
    SetSaveParamsSub(master, detail, connection, nullptr);
}

void TAccessDB::SetSaveParamsSub(DataSet *master, DataSet *detail, SqlConnection *connection, DataSet *subDetail)
{
    m_master = master;
    m_detail = detail;
    m_subDetail = subDetail;
    m_connection = connection;
    RetriesLeft = RetryCount;
}

bool TAccessDB::runBeforeCommit(const std::function<void(SqlConnection &)> &statements)
{
    return !statements || guarded([&] { statements(*m_connection); });
}

// The bills this save touches are read again under their write lock: a
// bill posted or deleted by another workstation since the form read it
// refuses the whole save, whatever the form believed. Locked in key order,
// so that two saves of the same bills queue instead of deadlocking.
void TAccessDB::checkBillsUnposted(std::initializer_list<DataSet *> dataSets)
{
    DataSet *master = *dataSets.begin();
    const QString table = master->updateTable();
    if (table.isEmpty() || !master->findField(QStringLiteral("BILLID")) || !master->findField(QStringLiteral("FLAGPOST")))
        return;
    QSet<QString> created;
    QSet<QString> deleted;
    QSet<QString> touched;
    for (const auto &[status, id] : master->pendingValues(QStringLiteral("BILLID"))) {
        (status == UpdateStatus::Inserted ? created : status == UpdateStatus::Deleted ? deleted : touched)
            .insert(id.toString());
    }
    for (DataSet *ds : dataSets)
        if (ds != master)
            for (const auto &pending : ds->pendingValues(QStringLiteral("BILLID")))
                touched.insert(pending.second.toString());
    QStringList bills = QStringList((touched + deleted).values());
    bills.removeIf([&](const QString &id) { return id.isEmpty() || created.contains(id); });
    if (bills.isEmpty())
        return;
    bills.sort();
    QString sql = QStringLiteral("SELECT FLAGPOST FROM %1 WHERE BILLID = ?").arg(table);
    if (m_connection->isPostgres())
        sql += QStringLiteral(" FOR UPDATE");
    for (const QString &id : std::as_const(bills)) {
        QSqlQuery row = m_connection->exec(sql, {id});
        if (!row.next())
            throw ConcurrentChangeError();
        if (row.value(0).toString().trimmed() == QLatin1String("1"))
            throw ConcurrentChangeError(deleted.contains(id) ? QStringLiteral("此单据已经记帐不能删除！")
                                                             : QStringLiteral("此单据已经记帐不能修改！"));
    }
}

bool TAccessDB::saveInTransaction(std::initializer_list<DataSet *> dataSets)
{
    const auto beforeCommit = std::exchange(BeforeCommit, {});
    ControlsDisabled off(dataSets);
    LastSaveConflicted = false;
    bool ok = false;
    bool complete = m_connection != nullptr;
    for (DataSet *ds : dataSets)
        complete = complete && ds;
    if (complete && StartTransaction(m_connection)) {
        try {
            ok = guarded([&] { checkBillsUnposted(dataSets); });
            // In order, each only after the one before went through: the
            // server sees a bill's master row before the lines that refer
            // to it.
            for (DataSet *ds : dataSets)
                ok = ok && SendBatch(ds);
            ok = ok && runBeforeCommit(beforeCommit) && CommitTransaction(m_connection);
        } catch (...) {
            // A silent abort (a check refusing the post) ends the save too.
            try {
                if (m_connection->inTransaction())
                    m_connection->rollback();
            } catch (const Exception &) {
            }
            RetriesLeft = RetryCount;
            throw;
        }
        if (!ok)
            RollbackTransaction(m_connection);
    }
    RetriesLeft = RetryCount;
    return ok;
}

bool TAccessDB::SaveDataSet(DataSet *dataSet, SqlConnection *connection)
{
    SetSaveParams(dataSet, nullptr, connection);
    return saveInTransaction({dataSet});
}

bool TAccessDB::SaveMasterDetail()
{
    return ApplyMasterDetail();
}

bool TAccessDB::ApplyMasterDetail()
{
    return saveInTransaction({m_master, m_detail});
}

bool TAccessDB::SaveMasterDetailSub()
{
    return saveInTransaction({m_master, m_detail, m_subDetail});
}

// Master data is checked and deleted in one transaction with its row
// locked first: a bill posting with it meanwhile either holds the row until
// it is in the books (and the check then sees it) or finds the row gone.
void LockMasterRowForDelete(DataSet *dataSet, std::optional<TransactionScope> &scope)
{
    SqlConnection *connection = dataSet ? dataSet->connection() : nullptr;
    if (!connection || connection->inTransaction() || !dataSet->isActive() || dataSet->isEmpty()
        || !MasterReferences::isMaster(dataSet->updateTable()))
        return;
    const QString key = MasterReferences::referredColumn(dataSet->updateTable());
    const Field *value = dataSet->findField(key);
    if (!value)
        return;
    scope.emplace(*connection);
    if (connection->isPostgres())
        connection->exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? FOR UPDATE").arg(dataSet->updateTable(), key),
                         {value->value()});
}

bool RefuseDeleteInUse(DataSet *dataSet)
{
    if (!dataSet || !dataSet->isActive() || dataSet->isEmpty() || !dataSet->connection()
        || !MasterReferences::isMaster(dataSet->updateTable()))
        return false;
    const Field *value = dataSet->findField(MasterReferences::referredColumn(dataSet->updateTable()));
    if (!value)
        return false;
    bool used = true;
    try {
        used = MasterReferences::inUse(*dataSet->connection(), dataSet->updateTable(), value->value());
    } catch (const Exception &) {
    }
    if (used && Global)
        Global->Dialog.ShowWarning(MasterReferences::inUseMessage());
    return used;
}
