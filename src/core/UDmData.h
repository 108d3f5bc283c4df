#pragma once

#include "ZembricADOSecurity.h"
#include "platform/Decimal.h"
#include "platform/ProcedureHost.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <vector>

class DataSet;
class SqlCommand;
class SqlConnection;
class StoredProc;

// The data module: the connection to the account set, the look-up lists of
// every dictionary (read once, kept open, re-read after master-data edits),
// the id-to-name look-ups and row fill-ins that run inside row calculations,
// the shared stored procedures with their wrappers, and the session values
// after login. One instance, `DmData`, lives for the whole run.
class TDmData : public QObject
{
    Q_OBJECT
public:
    explicit TDmData(QObject *parent = nullptr);
    ~TDmData() override;

    // --- connection and login ---
    SqlConnection *cntRemote;
    TZembricADOSecurity ZembricADOSecurity1;

    // Connects with the security component's LinkStr: a failed first attempt
    // is retried once and that failure goes on to the caller; then reads
    // every look-up.
    void ConnectDatabase();
    // Closes and re-reads the look-up lists in a fixed order. A list that
    // cannot be opened raises; it stays closed and the lists after it keep
    // their old rows.
    void RefreshLookups();
    // Opens a closed look-up with the rows of a list in `read` that reads
    // the same rows, or reads it: each table is read and held once.
    static void OpenSharing(DataSet *lookup, const QList<DataSet *> &read);
    // Fills the session record.
    void SetLoginGlobals(const QString &userId, const QString &userName, const QDateTime &loginDate,
                         const QString &stockPeriod, const QString &financePeriod);
    // The same from the security component and the account set's options.
    void SetLoginGlobals();
    // Runs sql on `AqryPublic` (left open) and tells whether it has no row.
    bool IsSqlEmpty(const QString &sql);

    // --- scratch datasets and commands ---
    DataSet *qryTemp;
    DataSet *AqryPublic;
    SqlCommand *ADOCommandPub;
    DataSet *ADOQuerySETCOLDBTREE;
    DataSet *LooK_ItemInfo;
    DataSet *LOOK_CW_PingZhengD;
    DataSet *ADOQuerymxkm;

    // --- look-up lists ---
    DataSet *Look_stock;
    DataSet *Look_Stock_All;
    DataSet *Look_goods;
    DataSet *Look_GoodsType;
    DataSet *Look_GoodsTypeRead;    // a second cursor for name look-ups
    DataSet *Look_VENDOR;
    DataSet *Look_VIEWVENDOR;
    DataSet *Look_CLIENT;
    DataSet *LOOK_VIEWCLIENT;
    DataSet *Look_YEWUYUAN;
    DataSet *Look_EMPTYPE;
    DataSet *Look_Area;
    DataSet *Look_BUMEN;
    DataSet *Look_RUKUTYPE;
    DataSet *Look_chUKUTYPE;
    DataSet *LOOK_INTYPE;
    DataSet *LOOK_OUTTYPE;
    DataSet *LOOK_BANK;
    DataSet *LOOK_PAYTYPE;
    DataSet *LOOK_INF_COSTINGTYPE;
    DataSet *LOOK_INvoiceTYPE;
    DataSet *LOOK_YunShuDW;
    DataSet *LooK_ItemInfo_New;
    DataSet *LooK_ItemInfo_ALL;
    DataSet *LOOK_Credtype;
    DataSet *Look_Credtype_ALL;
    DataSet *AQryGOODS;             // the goods master list, cached edits
    DataSet *LOOK_GOODSDanJu;       // the goods combo of the bill grids
    DataSet *AQryUNIT;
    DataSet *AQryCaiZhi;
    DataSet *AQryChanDi;
    DataSet *LOOK_SFKTYPE_SK;
    DataSet *LOOK_SFKTYPE_FK;

    // --- row handlers of the look-ups ---
    void Look_GoodsTypeCalcFields(DataSet &DataSet);
    void AQryGOODSCalcFields(DataSet &DataSet);
    // Gives a new steel item its key and code from the category selected in
    // `Look_GoodsType`.
    void AQryGOODSAfterInsert(DataSet &DataSet);

    // --- id-to-name look-ups: empty when the key is not found ---
    QString GetStoreName(const QString &id);
    QString GetVendorName(const QString &id);
    QString GetClientName(const QString &id);
    QString GetGoodsTypeName(const QString &lcode);
    QString GetEmployName(const QString &id);
    QString GetEmpTypeName(const QString &code);
    QString GetAreaName(const QString &lcode);
    QString GetBumenName(const QString &id);
    QString GetRukuTypeName(const QString &id);
    QString GetChukuTypeName(const QString &id);
    QString GetBankName(const QString &id);
    QString GetPayTypeName(const QString &id);
    QString GetInTypeName(const QString &lcode);
    QString GetOutTypeName(const QString &lcode);
    QString GetYunShuDWName(const QString &id);
    QString GetCredTypeName(const QString &id);
    static QString GetInvoiceTypeName(int flag);

    // The names of every row's key at once, into a calculated text field,
    // for a report's onCalcColumns (GetStoreName() and so on per row).
    void FillStoreNames(DataSet *DataSet, const char *keyField, const char *toField);
    void FillEmployNames(DataSet *DataSet, const char *keyField, const char *toField);
    void FillClientNames(DataSet *DataSet, const char *keyField, const char *toField);
    void FillBumenNames(DataSet *DataSet, const char *keyField, const char *toField);
    void FillVendorNames(DataSet *DataSet, const char *keyField, const char *toField);
    void FillYunShuDWNames(DataSet *DataSet, const char *keyField, const char *toField);
    // GetInvoiceTypeName() of every row's flag (an integer field).
    static void FillInvoiceTypeNames(DataSet *DataSet, const char *keyField, const char *toField);

    // --- row fill-ins: copy a look-up row into the current row of a bill
    // or report dataset; nothing is written when the key is not found.
    // Called from a dataset's onCalcColumns they fill every row at once ---
    void FillGoodsFieldsById(DataSet *DataSet);
    void FillGoodsFieldsLen(DataSet *DataSet);
    void FillGoodsFieldsTax(DataSet *DataSet);
    void FillGoodsFieldsByCode(DataSet *DataSet);
    void FillGoodsBasicFields(DataSet *DataSet);
    void FillGoodsStore(DataSet *DataSet);
    void FillVendorFields(DataSet *DataSet);
    void FillClientFields(DataSet *DataSet);
    void FillInTypeFields(DataSet *DataSet);
    void FillOutTypeFields(DataSet *DataSet);
    void FillItemInfoFields(DataSet *DataSet);
    // Bundles and loose pieces of a line as text (25 pieces of 10 a bundle:
    // "2捆5支").
    static void FillFuZhuQty(DataSet *DataSet);

    // --- shared stored procedures ---
    StoredProc *GETKEYVALUE;
    StoredProc *GETKEYVALUE00;
    StoredProc *GETKEYVALUE4;
    StoredProc *GETKEYCodeKEYVALUE;
    StoredProc *GET_BILL_NO;
    StoredProc *Check_BILL_NO;
    StoredProc *GET_EPRICE;
    StoredProc *GETXSPrice;
    StoredProc *GETALLPRICE;
    StoredProc *GET_MQTY_EQTY_2011;
    StoredProc *STORE_Calculate_Aprice;
    StoredProc *UPDATE_DATA;
    StoredProc *GET_GoodsTypeNew_PrevNO;
    StoredProc *GET_ItemInfo_ItemBM;
    StoredProc *GET_CWPZ_BILLID;
    StoredProc *GET_Cred_Code_NO;
    StoredProc *Check_Cred_Code_NO;
    StoredProc *CW_GET_Next_Item_len;

    // Keys never fail toward the caller: a failed call gives a fixed key,
    // which the database refuses at save when it is taken.
    QString GetKeyValue(const QString &tableName);      // "00000001" on failure
    QString GetKeyValue00(const QString &tableName);    // "01" on failure
    QString GetKeyValue4(const QString &tableName);     // "0001" on failure
    // date as YYYYMMDD. On failure a notice and an empty number.
    QString GetBillNo(const QString &tableName, const QString &date, const QString &prefix);
    // 1 when the number is taken. On failure a notice and 0.
    int CheckBillNo(const QString &tableName, const QString &billNo);
    Decimal GetCostPrice(const QString &goodsId, const QString &storeId);    // 0 on failure
    // The cost prices of every item with stock on hand, by item, in one
    // call; items without stock are missing. Empty on failure.
    QHash<QString, Decimal> GetCostPrices(const QString &storeId);
    // The same list in the procedure's order, as item keys and their
    // prices side by side; both empty on failure.
    void GetCostPrices(const QString &storeId, QStringList &items, std::vector<Decimal> &prices);
    void FillSalesPrice(DataSet *DataSet);
    void FillAllPrices(DataSet *DataSet);
    void FillStoreQty(DataSet *DataSet);
    void FillStocktakingBookQty(DataSet *DataSet);
    // Whether the item is on hand in the store now (pieces or tonnes); a
    // failing look-up counts as not.
    bool HoldsStock(const QString &goodsId, const QString &storeId);
    // Recalculates the current stock period's costs behind the wait window;
    // reports a failure itself and never raises.
    void RecalcPeriodCost();

private:
    DataSet *newDataSet(const QString &sql);
    StoredProc *newProc(const QString &name, const QList<ProcParam> &params);
};

extern TDmData *DmData;

