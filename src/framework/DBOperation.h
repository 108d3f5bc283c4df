#pragma once

#include "BillWindow.h"

#include "core/b_AccessDB.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Exception;
class QAbstractItemView;
class QWidget;

// The bill-operation engine a form places as `DBOperation1`. The form tells
// it which datasets, tables and controls make up the bill; the engine runs
// the bill commands on them: new, edit, delete, cancel, save, posting and
// cancel posting, keeping datasets, flags and toolbar in step.
//
// Every reference is guarded: a dataset, connection or control destroyed
// while the engine lives on reads as null.
class TDBOperation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString mKeyFieldName MEMBER mKeyFieldName)
    Q_PROPERTY(QString dKeyFieldName MEMBER dKeyFieldName)
    Q_PROPERTY(QString GetMaxKeyVSql MEMBER GetMaxKeyVSql)
    Q_PROPERTY(int SerialLens MEMBER SerialLens)
    Q_PROPERTY(int LoopCount MEMBER LoopCount)
    Q_PROPERTY(QString MasterTableName MEMBER MasterTableName)
    Q_PROPERTY(QString DetailTableName MEMBER DetailTableName)
    Q_PROPERTY(QString SDetailTableName MEMBER SDetailTableName)
    Q_PROPERTY(QString StrFlagDH MEMBER StrFlagDH)
    Q_PROPERTY(bool NeedSaveFlag MEMBER NeedSaveFlag)
    Q_PROPERTY(bool NewMasterFlag MEMBER NewMasterFlag)
    Q_PROPERTY(QString CurrentDeleteBillNo MEMBER CurrentDeleteBillNo)
    Q_PROPERTY(QString USERNAME MEMBER USERNAME)
    Q_PROPERTY(int PrintCount MEMBER PrintCount)
    Q_PROPERTY(int INOUTFLAG MEMBER INOUTFLAG)
    Q_PROPERTY(QString CURRYYYYMM MEMBER CURRYYYYMM)
    Q_PROPERTY(QString ProgName MEMBER ProgName)
    Q_PROPERTY(QString qryMasterSQL MEMBER qryMasterSQL)
    Q_PROPERTY(QString qryDetailSQL MEMBER qryDetailSQL)
    Q_PROPERTY(QString qrySDetailSQL MEMBER qrySDetailSQL)
    Q_PROPERTY(QString qryMasterSQLFIND MEMBER qryMasterSQLFIND)
    Q_PROPERTY(QString qryDetailSQLFIND MEMBER qryDetailSQLFIND)

public:
    explicit TDBOperation(QObject *owner = nullptr);
    ~TDBOperation() override;

    // --- what the form sets, in the order forms store it ---
    QPointer<DataSet> mDataSet;             // the bill's master row(s)
    QPointer<DataSet> dDataSet;             // the lines of the current bill
    QPointer<DataSet> SDataSet;             // sub-lines (three-level bills)
    QPointer<SqlConnection> AConnection;    // every query, call and save runs here
    QPointer<QObject> fcButtonGroupMain;    // the main window's window bar
    QString mKeyFieldName;
    QString dKeyFieldName;
    QString GetMaxKeyVSql;
    int SerialLens = 4;
    int LoopCount = 3;
    QString MasterTableName;                // names the bill to the posting procedures
    QString DetailTableName;
    QString SDetailTableName;
    QString StrFlagDH;                      // bill-number prefix
    bool NeedSaveFlag = false;              // the bill has unsaved changes
    bool NewMasterFlag = false;             // the master row was made by New and never saved
    QString CurrentDeleteBillNo;            // key of the bill whose deletion is pending
    QString USERNAME;                       // written into POSTMAN by posting
    QPointer<QWidget> FORMCOM;              // the form whose controls follow the bill's state
    QPointer<DataSet> ADOCopyRight;         // the form's scratch query
    int PrintCount = 0;
    int INOUTFLAG = 0;                      // stock direction: -1 out, 1 in, 0 neither
    QString CURRYYYYMM;
    QString ProgName;                       // edition flag
    QPointer<QAbstractItemView> wwDBGridBill;
    QString qryMasterSQL;
    QString qryDetailSQL;
    QString qrySDetailSQL;
    QString qryMasterSQLFIND;
    QString qryDetailSQLFIND;

    // The transaction helper every record operation and save goes through.
    TAccessDB &accessDB() { return m_access; }
    // How the bill list is held.
    BillWindow &billWindow() { return m_window; }

    // What Yes in the unsaved-changes question runs. A form sets its own
    // save (with all its checks) here; unset, the engine's bare save of the
    // bill's kind runs.
    void setSaveHandler(std::function<void()> handler) { m_saveHandler = std::move(handler); }
    // Runs in a save once every check has passed, just before the rows are
    // written (the form draws a new bill's number again there), so that a
    // refused save leaves the bill as it was.
    void setBeforeWriteHandler(std::function<void()> handler) { m_beforeWrite = std::move(handler); }

    // --- dataset operations ---
    bool SaveDataSet(DataSet *dataSet);
    bool SaveMasterDetail();
    bool SaveMasterDetailSub();
    bool AppendRecord(DataSet *dataSet);
    bool InsertRecord(DataSet *dataSet);
    bool EditRecord(DataSet *dataSet);
    bool PostRecord(DataSet *dataSet);
    bool CancelRecord(DataSet *dataSet);
    bool DeleteRecord(DataSet *dataSet);
    bool DeleteMasterDetail(DataSet *master, DataSet *detail);
    bool DeleteMasterDetailSub(DataSet *master, DataSet *detail, DataSet *subDetail);
    // The bill list (mDataSet on a text ending in ORDER BY CODE) is held a
    // window at a time (BillWindow): it opens on its newest bills, on the
    // first when the window holds them all, and the moves below read the
    // window beyond either end, so that they walk every bill of the list.
    void OpenDataSet(DataSet *dataSet);
    void CloseDataSet(DataSet *dataSet);
    bool RefreshDataSet(DataSet *dataSet);
    void FirstRecord(DataSet *dataSet);
    void PriorRecord(DataSet *dataSet);
    void NextRecord(DataSet *dataSet);
    void LastRecord(DataSet *dataSet);

    // The question before unsaved changes are left: Yes saves, No cancels,
    // Cancel ends the current command silently. Nothing when !pending.
    void AskSaveDouble(bool pending);
    void AskSaveSingle(bool pending);

    // --- bill commands (a refusal is a notice and a silent abort) ---
    void NewBillDouble();
    void NewBillThree();
    void NewBillSingle();
    void EditBillDouble();
    void EditBillThree();
    void EditBillSingle();
    void DeleteBillDouble();
    void DeleteBillThree();
    void DeleteBillSingle();
    void CancelBillDouble();
    void CancelBillThree();
    void CancelBillSingle();
    void SaveBillDouble();
    void SaveBillThree();
    void SaveBillDoubleByStore();
    void SaveBillPlain();
    void SaveBillPlain2();
    void SaveBillSingle();
    void SaveAfterDeleteDouble();
    void SaveAfterDeleteSingle();
    void AddDetailLine();
    void DeleteDetailLine();
    // Enables the form's toolbar and line controls by name for browsing or
    // editing; names the form does not have are passed over.
    void SetBillControls();
    void SetComboDlgState();

    // --- related bills of receipts, payments and invoice registrations ---
    // The partner's open bills as the bill's lines: mode 1 a client's
    // posted deliveries and opening receivable (−3), mode 0 a vendor's
    // purchase receipts and opening payable (−2); invoices: the bills that
    // want an invoice and are not fully invoiced. The partner flag of the
    // master (ClientFlag / VendorFlag, 0 when it has none) keeps a client
    // and a vendor of the same key apart. The lines are replaced only when
    // the query succeeded; a failure is shown and changes nothing.
    void FillPaymentReBills(DataSet *master, DataSet *lines, const QString &partnerId, int mode);
    void FillInvoiceReBills(DataSet *master, DataSet *lines, const QString &partnerId, int mode);
    // Spreads AMT + MianAMT (AllocateReBills: AMT) over the lines from the
    // first; an amount of 0 takes every open amount and sets AMT to their sum.
    void AllocateReBillsWithWaiver(DataSet *master, DataSet *lines);
    void AllocateReBills(DataSet *master, DataSet *lines);

    // --- posting ---
    void TallyBillDouble();
    void TallyBillDouble2();
    void TallyBillSingle();
    void CancelTallyDouble();
    void CancelTallySingle();

    // --- moving between bills (behind the unsaved-changes question) ---
    void FirstBillDouble();
    void PriorBillDouble();
    void NextBillDouble();
    void LastBillDouble();
    void FirstBillSingle();
    void PriorBillSingle();
    void NextBillSingle();
    void LastBillSingle();
    // Re-reads the rows in place.
    void RefreshBillDouble();
    void RefreshBillSingle();
    // Closes and opens again on the same query texts, then goes to the last bill.
    void ReopenBillDouble();
    void ReopenBillThree();
    void ReopenBillSingle();

    // --- other services ---
    // Opens a fresh instance of the form "T" + formName (mode 1 hands it
    // the two queries; any other mode nothing).
    void OpenFormByName(const QString &formName, const QString &masterSql, const QString &detailSql, int mode);
    // The form's caption and its window-bar button's.
    void SetFormCaption(QWidget *form, const QString &caption);
    // The find dialogs: true when the user chose 查找, with the found
    // queries in qryMasterSQLFIND / qryDetailSQLFIND.
    bool FindBill();
    bool FindBillSFK();
    // Reopens the bills and lines on the found queries. A query the
    // database refuses is reported, and the list is opened again on the
    // queries it had, so the form goes on as before; false then.
    bool OpenFoundBills();
    void ShowFunctionCodes();

    // --- column layouts of the bill grid (wwDBGridBill) ---
    // Lays the stored layout of MasterTableName for ProgName over the grid.
    void LoadColumnLayout();
    // The layout dialog; the layout applies the next time the form opens.
    void EditColumnLayout();
    // The column-definition import.
    void ShowColumnImport();

private:
    enum class Shape { Double, Three, Single };
    enum class LineRule { None, GoodsAndStore, Goods, Store, NotEmpty };
    struct SaveRecipe;
    enum class TallyKind { Post, Cancel };

    // "" without a dataset, a current row or the field.
    static QString fieldText(const DataSet *dataSet, const char *name);
    // Runs a step; an error becomes an error box and false.
    static bool reportErrors(const std::function<void()> &step);
    bool isEditing() const;
    bool isPosted() const;
    int billType() const;
    QString masterBillId() const;
    void askSave(bool pending, Shape shape);
    void abortWhilePending() const;
    void newBill(Shape shape);
    void editBill();
    void deleteBill(Shape shape);
    void cancelBill(Shape shape);
    void discardPending(std::initializer_list<DataSet *> dataSets);
    void rereadAfterConflict(Shape shape);
    void saveBill(const SaveRecipe &recipe);
    void checkBillNumber() const;
    void checkLines(LineRule rule);
    void askCancelTakingStock();
    bool movesNothing() const;
    void checkBillDate() const;
    void dropLines(const std::function<bool()> &drop, const std::function<void()> &check);
    void deletePendingLinesInSave(const QStringList &tables);
    void tally(TallyKind kind, Shape shape);
    int callTallyProcedure(TallyKind kind, QString *reason, const QString &user);
    void move(Shape shape, void (TDBOperation::*step)(DataSet *));
    void reopen(std::initializer_list<DataSet *> closing);
    // Whether a move of `dataSet` may read another window of the list: the
    // bill list, browsed, with nothing pending.
    bool windowMoves(const DataSet *dataSet) const;
    // Opens the closed master on the window aimed at.
    bool openWindow(const BillWindow::Aim &aim);
    // Reads another window in place of the master's rows, the lines following.
    void shiftWindow(const BillWindow::Aim &aim);

    TAccessDB m_access;
    BillWindow m_window;
    std::function<void()> m_saveHandler;
    std::function<void()> m_beforeWrite;
};
