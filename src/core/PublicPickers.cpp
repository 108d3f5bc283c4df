/*
 * Lets the user pick records in dialogs and writes the choice into the caller's data set, builds
 * the condition text of the goods-and-store chooser, starts further dialogs by command name and
 * works out the next code of a table. The goods pickers run through pickGoods and the order-line
 * pickers through selectOrderLine; both give up unless the dialog was confirmed on a row with a
 * GOODSID, and only then is the choice written. Writing joins a row already in edit or appends
 * one. The database helpers use the data module's connection when the caller gives none.
 */
#include "PublicPickers.h"

#include "CodePattern.h"

#include "FormRegistry.h"
#include "UDmData.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Without a connection from the caller, DmData must already exist, as it is dereferenced here.
SqlConnection *connectionOr(SqlConnection *connection)
{
    return connection ? connection : DmData->cntRemote;
}

// Appending only when no row is in edit keeps a pick made on a half-entered line in that same
// line.
void ensureEditing(DataSet *dataSet)
{
    if (!dataSet->isEditing())
        dataSet->append();
}

// The current row's text of a field; empty without a row.
QString currentText(const DataSet *dataSet, const QString &field)
{
    // Null, closed and empty data sets give the same empty text as a blank field, so callers need
    // a single test.
    if (!dataSet || !dataSet->isActive() || dataSet->isEmpty())
        return {};
    return dataSet->fieldByName(field)->asString();
}

bool hasCurrentGoods(const DataSet *goods)
{
    return !currentText(goods, QStringLiteral("GOODSID")).isEmpty();
}

// Callers use the result without a null test, so RefuseNotYetAvailable has to leave by an
// exception when the dialog is of another type.
template<class Dialog>
std::unique_ptr<Dialog> requireDialog(const char *className, const char *functionName)
{
    auto base = PickDialogs::require(QLatin1String(className), QString::fromUtf8(functionName));
    auto *dialog = dynamic_cast<Dialog *>(base.get());
    if (!dialog)
        RefuseNotYetAvailable(QString::fromUtf8(functionName));
    // base lets go only after the cast has succeeded; until then it deletes the dialog if the
    // function is left early.
    base.release();
    return std::unique_ptr<Dialog>(dialog);
}

} // namespace

bool SelectBumen(DataSet *dataSet, const QString &fieldName)
{
    PickSpec spec;
    spec.dialogClass = QStringLiteral("TDlgFrmBUMEN");
    spec.caption = QStringLiteral("请选择部门");
    spec.listSql = QStringLiteral(" SELECT * from BUMEN  ORDER BY CODE");
    spec.keyField = QStringLiteral("BUMENID");
    return RunPicker(spec, dataSet, fieldName);
}

bool SelectYunShuDW(DataSet *dataSet, const QString &keyField, const QString &carField)
{
    PickSpec spec;
    spec.dialogClass = QStringLiteral("TDlgFrmYunShuDW");
    spec.caption = QStringLiteral("请选择运输单位");
    spec.listSql = QStringLiteral(" SELECT * from YunShuDW  ORDER BY CODE");
    spec.keyField = QStringLiteral("YunShuDWID");
    // CARNO of the chosen carrier is paired with the caller's carField, in addition to the key.
    spec.copies = {{QStringLiteral("CARNO"), carField}};
    return RunPicker(spec, dataSet, keyField);
}

// --- goods and stock ---

void WriteGoodsPick(DataSet *lines, DataSet *goods, DataSet *stores, const Decimal &pieceQty, const Decimal &weight)
{
    ensureEditing(lines);
    // GOODSID goes in before the store: FillGoodsStore is given only the line, so the item has to
    // be on it by then.
    lines->fieldByName(QStringLiteral("GOODSID"))->setAsString(currentText(goods, QStringLiteral("GOODSID")));
    // An amount of 0 leaves the line's own value alone: with UnitQty 5 on the line, a pick of 0
    // pieces and weight 2.5 keeps the 5 and sets QUANTITY to 2.5.
    if (!pieceQty.isZero())
        lines->fieldByName(QStringLiteral("UnitQty"))->setAsDecimal(pieceQty);
    if (!weight.isZero())
        lines->fieldByName(QStringLiteral("QUANTITY"))->setAsDecimal(weight);
    // A missing, closed or empty store list all mean that the dialog offers no store row. Without
    // a data module StoreID then stays as it was.
    if (!stores || !stores->isActive() || stores->isEmpty()) {
        if (DmData)
            DmData->FillGoodsStore(lines);
    } else {
        lines->fieldByName(QStringLiteral("StoreID"))->setAsString(currentText(stores, QStringLiteral("STOREID")));
    }
}

namespace {

// Shows the goods-and-stock dialog on the lines; the dialog when it was
// confirmed on an item, else nullptr.
std::unique_ptr<GoodsStockPick> pickGoods(DataSet *lines, bool withAddButton)
{
    // The target is set before the dialog runs, because its add button writes into these lines
    // while it is still open.
    auto dialog = requireDialog<GoodsStockPick>("TDLGFormSTOREGOODS", "选择钢材");
    dialog->setTarget(lines);
    if (!withAddButton)
        dialog->hideAddButton();
    // The list is looked at only after the dialog has ended, when its current row is the user's
    // choice. Confirming on an empty list gives nullptr just as cancelling does.
    if (!dialog->execPick() || !hasCurrentGoods(dialog->list()))
        return nullptr;
    return dialog;
}

} // namespace

bool SelectStoreGoods(DataSet *lines)
{
    auto dialog = pickGoods(lines, true);
    if (!dialog)
        return false;
    // The data sets and amounts are read from the dialog, so it has to live until the write is
    // done.
    WriteGoodsPick(lines, dialog->list(), dialog->stores(), dialog->pieceQty(), dialog->weight());
    return true;
}

// Follows the same steps as WriteGoodsPick, with the amounts going to the fields the caller names.
// The add button is hidden because this target is a single row with its own field names.
bool SelectStoreGoods(DataSet *row, const QString &pieceField, const QString &weightField)
{
    auto dialog = pickGoods(row, false);
    if (!dialog)
        return false;
    ensureEditing(row);
    row->fieldByName(QStringLiteral("GOODSID"))->setAsString(currentText(dialog->list(), QStringLiteral("GOODSID")));
    if (!dialog->pieceQty().isZero())
        row->fieldByName(pieceField)->setAsDecimal(dialog->pieceQty());
    if (!dialog->weight().isZero())
        row->fieldByName(weightField)->setAsDecimal(dialog->weight());
    DataSet *stores = dialog->stores();
    if (!stores || !stores->isActive() || stores->isEmpty()) {
        if (DmData)
            DmData->FillGoodsStore(row);
    } else {
        row->fieldByName(QStringLiteral("StoreID"))->setAsString(currentText(stores, QStringLiteral("STOREID")));
    }
    return true;
}

// Amounts and store chosen in the dialog are not taken over; only GOODSID is written.
bool SelectGoods(DataSet *lines)
{
    auto dialog = pickGoods(lines, false);
    if (!dialog)
        return false;
    ensureEditing(lines);
    lines->fieldByName(QStringLiteral("GOODSID"))->setAsString(currentText(dialog->list(), QStringLiteral("GOODSID")));
    return true;
}

// --- order lines ---

void WriteOrderLine(DataSet *lines, DataSet *order, DataSet *orderLine)
{
    ensureEditing(lines);
    // Copies the value itself rather than its text. The field must exist under the same name in
    // both the order line and the bill line.
    auto copy = [&](const char *name) {
        const QString field = QLatin1String(name);
        lines->fieldByName(field)->setValue(orderLine->fieldValue(field));
    };
    for (const char *name : {"GOODSID", "STOREID", "UNITPRICE", "disc", "AMT", "TAXAmt", "PRICETYPE", "JianShu",
                             "Memo", "CaiZhi", "ChanDi", "FuZhuQTY", "LingTou", "ZongLen"})
        copy(name);
    // RECODE and REITEMNO together lead from the bill line back to its order line: the order's
    // CODE and the ITEMNO within it.
    lines->fieldByName(QStringLiteral("RECODE"))->setAsString(order->fieldByName(QStringLiteral("CODE"))->asString());
    lines->fieldByName(QStringLiteral("REITEMNO"))->setAsString(orderLine->fieldByName(QStringLiteral("ITEMNO"))->asString());
    // What is still open is the ordered amount less the finished one: 10 ordered and 4 finished
    // writes 6. UNITQTY and QUANTITY are therefore missing from the plain copies above.
    auto open = [&](const char *total, const char *done) {
        return orderLine->fieldByName(QLatin1String(total))->asDecimal()
               - orderLine->fieldByName(QLatin1String(done))->asDecimal();
    };
    lines->fieldByName(QStringLiteral("UNITQTY"))->setAsDecimal(open("UNITQTY", "WCunitQTY"));
    lines->fieldByName(QStringLiteral("QUANTITY"))->setAsDecimal(open("QUANTITY", "WCQUANTITY"));
}

namespace {

// kind is "XS" or "CG": its first letter chooses the dialog class, and the whole of it completes
// the table names, so "XS" reads STOREXSDDM and STOREXSDDD.
bool selectOrderLine(DataSet *lines, const QString &partnerId, const char *kind, const char *partnerField)
{
    auto dialog = requireDialog<OrderLinePick>(kind[0] == 'X' ? "TDLGFormXSDDMX" : "TDLGFormCGDDMX", "选择钢材");
    // A line is open only while both pieces and weight remain. COALESCE counts a NULL finished
    // amount as 0; without it 10 - NULL would be NULL and an untouched line would drop out. The
    // same text filters the orders and their lines, so an order is listed only when it has a line
    // to show.
    const QString openLine = QStringLiteral(
        "unitqty - COALESCE(WCunitqty, 0) > 0 and quantity - COALESCE(WCquantity, 0) > 0");
    const QString master = QStringLiteral("STORE%1DDM").arg(QLatin1String(kind));
    const QString detail = QStringLiteral("STORE%1DDD").arg(QLatin1String(kind));
    dialog->setTarget(lines);
    DataSet *orders = dialog->list();
    orders->close();
    orders->setSql(QStringLiteral(" select * from %1 where (BILLID in (select billid from %2 where %3)) "
                                  "and sflag=0 and STATUS=0 and flagpost=1 and %4 = :PARTNER ORDER BY CODE")
                       .arg(master, detail, openLine, QLatin1String(partnerField)));
    // The partner is bound as a parameter, while the table and column names come from fixed
    // literals. BILLID of the line query is not set here, so the dialog has to supply it from the
    // current order.
    orders->setParam(QStringLiteral("PARTNER"), partnerId);
    DataSet *orderLines = dialog->lines();
    orderLines->close();
    orderLines->setSql(QStringLiteral(" select * from %1 where BILLID=:BILLID and %2 ORDER BY ITEMNO").arg(detail, openLine));
    orders->open();
    orderLines->open();
    dialog->setPartner(partnerId);
    // Leaving the dialog unconfirmed does not cancel the line being entered, unlike confirming
    // without an order line below.
    if (!dialog->execPick())
        return false;
    // Confirmed without an open order line: the line being entered is
    // dropped, as with every picker confirmed on an empty list.
    if (!hasCurrentGoods(orderLines)) {
        if (lines->isEditing())
            lines->cancel();
        return false;
    }
    WriteOrderLine(lines, orders, orderLines);
    return true;
}

} // namespace

bool SelectSalesOrderLine(DataSet *lines, const QString &clientId)
{
    return selectOrderLine(lines, clientId, "XS", "ClientID");
}

bool SelectPurchaseOrderLine(DataSet *lines, const QString &vendorId)
{
    return selectOrderLine(lines, vendorId, "CG", "VendorID");
}

// --- goods and store chooser ---

QString GoodsStoreWhere(const GoodsStoreChoice &choice)
{
    // The text starts with the store code, not with a condition. Store "01" with nothing ticked
    // and costing type 0 gives "01   where  1 = 1 " and five blanks; store "0000" starts with "BB
    // " and has no "where" of its own.
    const QString notSet = QStringLiteral("GGGG");
    const QString fiveBlanks = QStringLiteral("     ");
    QString where = choice.storeCode != QLatin1String("0000")
                        ? choice.storeCode + QStringLiteral("   where  1 = 1 ")
                        : QStringLiteral("BB   ");
    if (choice.categoryTicked && choice.categoryCode != notSet)
        where += QStringLiteral("  AND   GOODSID IN ( select GOODSID from Goods   where  %1 )")
                     .arg(GoodsCategoryMatch(QStringLiteral("LCODE"), choice.categoryCode));
    // An unticked condition adds nothing, a ticked one left at "GGGG" adds five blanks, and a
    // typed text adds a subquery on Goods. Both places are filled by one arg call, so that "%1"
    // within the typed text is not taken for a place marker.
    auto typed = [&](bool ticked, const QString &text, const char *column) {
        if (!ticked)
            return;
        if (text == notSet) {
            where += fiveBlanks;
            return;
        }
        where += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  %1 LIKE   %2  )")
                     .arg(QLatin1String(column), LikeOperand(text, LikeMatch::Contains));
    };
    typed(choice.codeTicked, choice.codeText, "CODE");
    typed(choice.nameTicked, choice.nameText, "NAME");
    // Costing type 0 means no such condition. Either branch adds text, so a confirmed choice is
    // always longer than the bare "BB   " of an unconfirmed chooser, even for store "0000".
    if (choice.costingType != 0)
        where += QStringLiteral("   AND  GOODSID IN ( select  GOODSID from Goods   where INF_COSTINGTYPEID =  %1  )")
                     .arg(choice.costingType);
    else
        where += fiveBlanks;
    return where;
}

QString GoodsStoreFilterWhere(const QString &)
{
    auto dialog = requireDialog<GoodsStoreChooser>("TDLGFormGOODSDR", "选择钢材和仓库");
    if (!dialog->execPick())
        return QStringLiteral("BB   ");
    return GoodsStoreWhere(dialog->choice());
}

// --- dialogs of later parts ---

void ShowGoodsPriceInfo(DataSet *dataSet)
{
    // Without a current row the command still runs, with an empty GOODSID as its argument.
    FormRegistry::runCommand(QStringLiteral("ShowGoodsPriceInfo"),
                             {currentText(dataSet, QStringLiteral("GOODSID"))}, QStringLiteral("价格与库存信息参考"));
}

void ShowGoodsEdit(int mode)
{
    FormRegistry::runCommand(QStringLiteral("ShowGoodsEdit"), {QString::number(mode)}, QStringLiteral("钢材档案资料"));
}

void ShowGoodsTypeEdit(int mode)
{
    // The caption is passed twice: as the command's second argument and as the text runCommand
    // itself takes.
    const QString caption = mode == 1 ? QStringLiteral("货品类别--新增") : QStringLiteral("货品类别--修改");
    FormRegistry::runCommand(QStringLiteral("ShowGoodsTypeEdit"), {QString::number(mode), caption}, caption);
}

void ShowTreeColumnSetup(const QString &listName)
{
    FormRegistry::runCommand(QStringLiteral("ShowTreeColumnSetup"), {listName}, QStringLiteral("自定义列"));
}

void ShowStockAlarm()
{
    FormRegistry::runCommand(QStringLiteral("ShowStockAlarm"), {}, QStringLiteral("库存报警"));
}

// --- helpers ---

QString NextFourDigitCode(const QString &table, const QString &field, const QString &condition,
                          SqlConnection *connection)
{
    try {
        // condition follows the length test directly, so it must be empty or begin with its own
        // "and". Max compares text here, which agrees with number order as long as the four
        // characters are digits.
        const QVariant max = connectionOr(connection)->scalar(
            QStringLiteral("Select Max(%2) as maxid from %1 where LENGTH(%2)=4 %3").arg(table, field, condition));
        if (!max.isValid() || max.isNull())
            return QStringLiteral("0001");
        bool ok = false;
        const qlonglong value = max.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        // The width of 4 is a minimum: "0042" gives "0043" and "9999" gives "10000".
        return QStringLiteral("%1").arg(value + 1, 4, 10, QLatin1Char('0'));
    } catch (const Exception &) {
        return {};
    }
}

QString NextCodeInPattern(const QString &table, const QString &field, const QString &fallback,
                          SqlConnection *connection)
{
    // The lazy first group leaves the whole trailing run of digits to the second: "A1B07" splits
    // into "A1B" and "07". Codes that do not end in a digit are skipped.
    static const QRegularExpression pattern(QStringLiteral("^(.*?)(\\d+)$"));
    SqlConnection *conn = connectionOr(connection);
    QString prefix;
    QString digits;
    QSqlQuery q = conn->exec(QStringLiteral("SELECT %2 FROM %1 ORDER BY %2").arg(table, field));
    while (q.next()) {
        const QRegularExpressionMatch m = pattern.match(q.value(0).toString().trimmed());
        if (!m.hasMatch())
            continue;
        // The largest number wins; between equal ones the wider text.
        const QString number = m.captured(2);
        const auto value = [](const QString &d) { return d.toULongLong(); };
        // Numbers are compared across prefixes: of "A099", "B100" and "C0100" the last wins, being
        // equal to 100 but wider, and the next code becomes "C0101".
        if (digits.isEmpty() || value(number) > value(digits)
            || (value(number) == value(digits) && number.size() > digits.size())) {
            prefix = m.captured(1);
            digits = number;
        }
    }
    // Up to 18 digits the number and the counting on from it fit a qulonglong; longer ones, like a
    // table without a numbered code, give the fallback.
    if (digits.isEmpty() || digits.size() > 18)
        return fallback;
    // Each candidate is looked up again, so a code added since the scan is passed over. The old
    // width is kept by leading zeros and grows when needed: "A99" leads to "A100".
    for (qulonglong next = digits.toULongLong() + 1;; ++next) {
        const QString code = prefix + QStringLiteral("%1").arg(next, int(digits.size()), 10, QLatin1Char('0'));
        if (conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, field), {code}).toInt() == 0)
            return code;
    }
}

QString GetAppDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    // A root folder already ends in a slash, so one is added only when missing.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

int GetCostPriceRight(const QString &userId, SqlConnection *connection)
{
    // A missing row and a NULL both turn into 0 through toInt; a failing query is not caught here.
    return connectionOr(connection)
        ->scalar(QStringLiteral("Select CBPriceQX from Users where UserID = ?"), {userId})
        .toInt();
}
