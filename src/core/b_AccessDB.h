#pragma once

#include <optional>

#include <QString>

#include <functional>
#include <initializer_list>

class DataSet;
class ConcurrentChangeError;
class Exception;
class SqlConnection;
class TransactionScope;

// Guards the record commands of a form's datasets and saves a bill's cached
// rows: one dataset, master and detail, or master, detail and sub-detail,
// each save as one transaction. A failure becomes an error box and a false
// result; a silent abort passes through.
class TAccessDB
{
public:
    // Re-sends of a batch refused for a duplicate key before the user is
    // asked; shared by all datasets of one save.
    int RetryCount = 3;
    int RetriesLeft = RetryCount;

    // Statements that belong to the next save's transaction: run after every
    // batch went through and before the commit. A failure is reported like a
    // failed batch and rolls the whole save back. Dropped when that save ends.
    std::function<void(SqlConnection &)> BeforeCommit;

    // Whether the last save or record command was refused because another
    // workstation changed, deleted or posted what it wrote; the user has
    // been told, and the form should re-read its data.
    bool LastSaveConflicted = false;

    void FirstRecord(DataSet *dataSet);
    void PriorRecord(DataSet *dataSet);
    void NextRecord(DataSet *dataSet);
    void LastRecord(DataSet *dataSet);

    // Run on an open dataset that is browsing; false otherwise.
    bool AppendRecord(DataSet *dataSet);
    bool InsertRecord(DataSet *dataSet);
    bool EditRecord(DataSet *dataSet);
    bool RefreshDataSet(DataSet *dataSet);
    // Run while editing or inserting; true when there is nothing to do.
    bool PostRecord(DataSet *dataSet);
    bool CancelRecord(DataSet *dataSet);
    bool OpenDataSet(DataSet *dataSet);
    bool CloseDataSet(DataSet *dataSet);

    bool DeleteRecord(DataSet *dataSet);
    bool DeleteMasterDetail(DataSet *master, DataSet *detail);
    bool DeleteMasterDetailSub(DataSet *master, DataSet *detail, DataSet *subDetail);

    // Refused (false, no box) when the connection's transaction state does
    // not fit.
    bool StartTransaction(SqlConnection *connection);
    bool CommitTransaction(SqlConnection *connection);
    bool RollbackTransaction(SqlConnection *connection);

    // Posts the dataset and sends its pending rows; a cached dataset's batch
    // refused for a duplicate key is sent again (see RetryCount).
    bool SendBatch(DataSet *dataSet);

    void SetSaveParams(DataSet *master, DataSet *detail, SqlConnection *connection);
    void SetSaveParamsSub(DataSet *master, DataSet *detail, SqlConnection *connection, DataSet *subDetail);
    bool SaveDataSet(DataSet *dataSet, SqlConnection *connection);
    bool SaveMasterDetail();
    bool ApplyMasterDetail();
    bool SaveMasterDetailSub();

private:
    // Runs a dataset command; an Exception becomes an error box and false.
    template <typename Command>
    bool guarded(Command command);
    void showError(const Exception &error);
    bool deleteDetailRows(DataSet *detail);
    bool deleteMasterAndDetail(DataSet *master, DataSet *detail, DataSet *subDetail);
    void sendOnce(DataSet *dataSet);
    bool mayResend();
    bool saveInTransaction(std::initializer_list<DataSet *> dataSets);
    bool runBeforeCommit(const std::function<void(SqlConnection &)> &statements);
    void checkBillsUnposted(std::initializer_list<DataSet *> dataSets);
    void reportConflict(const ConcurrentChangeError &conflict);

    DataSet *m_master = nullptr;
    DataSet *m_detail = nullptr;
    DataSet *m_subDetail = nullptr;
    SqlConnection *m_connection = nullptr;
};

// Begins the transaction a master-data delete runs in and locks the row
// (nothing for other data or inside a transaction already); the in-use
// check and the delete then go in it, and the caller commits.
void LockMasterRowForDelete(DataSet *dataSet, std::optional<TransactionScope> &scope);
// Refuses the delete of the current row of a master-data dataset (steel
// item, warehouse, partner, employee, dictionary) that a bill, a ledger or
// other master data still uses: shows "该记录已被其它资料或单据使用，不能删除！"
// and returns true. A failed check counts as in use.
bool RefuseDeleteInUse(DataSet *dataSet);
