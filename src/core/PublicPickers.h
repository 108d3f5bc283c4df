#pragma once

#include "Pickers.h"
#include "platform/Decimal.h"

#include <QString>

class DataSet;
class SqlConnection;

// Department and carrier pickers (the record-picker convention).
bool SelectBumen(DataSet *dataSet, const QString &fieldName);
bool SelectYunShuDW(DataSet *dataSet, const QString &keyField, const QString &carField);

// --- the goods-and-stock picker ---

// The goods-and-stock dialog as its openers see it: the goods list (list()),
// the stores holding the current item, the two amount boxes and the bill
// lines that its "添加到单据" writes into.
class GoodsStockPick : public PickDialog
{
public:
    virtual DataSet *stores() = 0;
    virtual Decimal pieceQty() const = 0;
    virtual Decimal weight() const = 0;
    virtual void setTarget(DataSet *lines) = 0;
    virtual void hideAddButton() = 0;
};

// Writes a pick into the bill's lines: a line is inserted unless one is
// being edited; GOODSID from the goods row; UnitQty and QUANTITY when not 0;
// the store row's STOREID, or the item's default store when the item has
// no store rows (and the line none).
void WriteGoodsPick(DataSet *lines, DataSet *goods, DataSet *stores, const Decimal &pieceQty, const Decimal &weight);

// The steel item, its amounts and its store into a bill line. False (and
// nothing written) when the dialog was cancelled or listed no item.
bool SelectStoreGoods(DataSet *lines);
// The same into a row that keeps the amounts under other names (the type-A
// cutting bill's header: SumQTY and INVOICEAMT); no 添加到单据.
bool SelectStoreGoods(DataSet *row, const QString &pieceField, const QString &weightField);
// The steel item alone.
bool SelectGoods(DataSet *lines);

// --- order-line pickers ---

// An order-line dialog: the partner's open orders (list()) and, under the
// current one, its open lines.
class OrderLinePick : public PickDialog
{
public:
    virtual DataSet *lines() = 0;
    virtual void setTarget(DataSet *lines) = 0;
    virtual void setPartner(const QString &partnerId) = 0;
};

// The open line chosen in the partner's posted, running orders, copied into
// a bill line with its open quantities. False when nothing was chosen.
bool SelectSalesOrderLine(DataSet *lines, const QString &clientId);
bool SelectPurchaseOrderLine(DataSet *lines, const QString &vendorId);
// The copy itself: the current order line (and its order's CODE) into the
// current or a new bill line.
void WriteOrderLine(DataSet *lines, DataSet *order, DataSet *orderLine);

// --- the goods-and-store chooser of the opening stock ---

// The chooser's state as it ends; "GGGG" marks a condition not set.
struct GoodsStoreChoice
{
    QString storeCode = QStringLiteral("GGGG");
    bool categoryTicked = false;
    QString categoryCode = QStringLiteral("GGGG");
    bool codeTicked = false;
    QString codeText = QStringLiteral("GGGG");
    bool nameTicked = false;
    QString nameText = QStringLiteral("GGGG");
    int costingType = 0;
};

class GoodsStoreChooser : public PickDialog
{
public:
    virtual GoodsStoreChoice choice() const = 0;
};

// The condition text of a confirmed choice: the store code, then the goods
// conditions with the typed texts quoted.
QString GoodsStoreWhere(const GoodsStoreChoice &choice);
// Shows the chooser; "BB   " when it was not confirmed.
QString GoodsStoreFilterWhere(const QString &unused = QString());

// --- dialogs of later parts, opened by the commands they register ---
void ShowGoodsPriceInfo(DataSet *dataSet);
void ShowGoodsEdit(int mode);               // 1 new, 2 change
void ShowGoodsTypeEdit(int mode);           // 1 new, other change
void ShowTreeColumnSetup(const QString &listName);
void ShowStockAlarm();

// --- helpers (on the data module's connection unless given one) ---

// The next four-digit code of a table's field: "0001" for none, the
// largest four-character code plus one (five digits are not cut), empty
// when the largest is no number or the query fails. condition is appended.
QString NextFourDigitCode(const QString &table, const QString &field, const QString &condition,
                          SqlConnection *connection = nullptr);
// The program's folder with a trailing separator.
QString GetAppDir();
// The user's right to see cost prices (CBPriceQX); 0 without a row.
int GetCostPriceRight(const QString &userId, SqlConnection *connection = nullptr);
