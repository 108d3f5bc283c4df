#include "DBOperation.h"

#include "core/b_Global.h"
#include "database/BillKinds.h"
#include "platform/Decimal.h"

#include <QRegularExpression>

namespace {

const QString EmptyBill = QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据");

bool isBlank(const DataSet *lines, const char *field)
{
    return lines->fieldByName(QString::fromLatin1(field))->asString().trimmed().isEmpty();
}

// Table names are pasted into the statement: only plain identifiers pass.
const QString &checkedTable(const QString &table)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        throw DatabaseError(QStringLiteral("Invalid table name '%1'").arg(table));
    return table;
}

// Whether the dataset still holds a row of that bill.
bool holdsBill(const DataSet *master, const QString &billId)
{
    const Field *key = master ? master->findField(QStringLiteral("BILLID")) : nullptr;
    if (!key || !master->isActive())
        return false;
    for (int row = 0; row < master->recordCount(); ++row)
        if (master->rowValue(row, key->index()).toString() == billId)
            return true;
    return false;
}

} // namespace

// How one kind of bill is saved.
struct TDBOperation::SaveRecipe
{
    LineRule lines;
    Shape scope;                // which datasets are written
    QStringList lineTables;     // where the lines of a deleted bill are removed
    bool checkNumber;
};

// --- new, edit ---

void TDBOperation::NewBillDouble() { newBill(Shape::Double); }
void TDBOperation::NewBillThree() { newBill(Shape::Three); }
void TDBOperation::NewBillSingle() { newBill(Shape::Single); }

void TDBOperation::newBill(Shape shape)
{
    askSave(NeedSaveFlag, shape);
    abortWhilePending();
    // Without a new row there is nothing to mark as new: the current bill
    // must not be taken for a provisional one.
    if (!AppendRecord(mDataSet))
        return;
    SetBillControls();
    NeedSaveFlag = true;
    // The new master goes into the cache at once, so that its lines have a
    // bill to belong to, and is edited on.
    if (PostRecord(mDataSet)) {
        NewMasterFlag = true;
        EditRecord(mDataSet);
    }
    if (shape == Shape::Single || !isEditing())
        return;
    AppendRecord(dDataSet);
    NeedSaveFlag = true;
    if (shape == Shape::Three)
        AppendRecord(SDataSet);
}

void TDBOperation::EditBillDouble() { editBill(); }
void TDBOperation::EditBillThree() { editBill(); }
void TDBOperation::EditBillSingle() { editBill(); }

void TDBOperation::editBill()
{
    if (isPosted())
        AbortWithWarning(QStringLiteral("此单据已经记帐不能修改！"));
    // An empty list has no bill to edit (editing it would append one).
    if (!mDataSet || mDataSet->isEmpty())
        return;
    EditRecord(mDataSet);
    SetBillControls();
    NeedSaveFlag = isEditing() || NeedSaveFlag;
}

// --- delete ---

void TDBOperation::DeleteBillDouble() { deleteBill(Shape::Double); }
void TDBOperation::DeleteBillThree() { deleteBill(Shape::Three); }
void TDBOperation::DeleteBillSingle() { deleteBill(Shape::Single); }

void TDBOperation::deleteBill(Shape shape)
{
    if (isPosted())
        AbortWithWarning(QStringLiteral("此单据已经记帐不能删除！"));
    if (!Global->Dialog.AskYesNo(QStringLiteral("确定删除当前单据吗！"), ApplicationTitle()))
        return;
    if (!mDataSet)
        return;
    if (mDataSet->writeMode() == WriteMode::Cached)
        NeedSaveFlag = true;
    CurrentDeleteBillNo = masterBillId();

    const DataSetState state = mDataSet->state();
    if (state != DataSetState::Browse) {
        if (shape == Shape::Three)
            CancelRecord(SDataSet);
        if (shape != Shape::Single)
            CancelRecord(dDataSet);
        CancelRecord(mDataSet);
    }
    // A bill still being inserted vanished with the cancel: nothing stored
    // to delete, and the current row now is another bill.
    if (state != DataSetState::Insert) {
        bool deleted = false;
        if (shape == Shape::Single) {
            deleted = DeleteRecord(mDataSet);
        } else if (shape == Shape::Three) {
            // Stored sub-lines go by statement in the save; unsaved ones
            // must not outlive their bill.
            discardPending({SDataSet});
            deleted = DeleteMasterDetailSub(mDataSet, dDataSet, SDataSet);
        } else {
            deleted = DeleteMasterDetail(mDataSet, dDataSet);
        }
        NeedSaveFlag = deleted;
        // Half a deletion must not wait in the cache for some later save.
        if (!deleted)
            discardPending({SDataSet, dDataSet, mDataSet});
    }
    if (!NeedSaveFlag)
        CurrentDeleteBillNo.clear();

    if (shape == Shape::Single)
        SaveAfterDeleteSingle();
    else if (shape == Shape::Three)
        saveBill({LineRule::None, Shape::Double, {DetailTableName, SDetailTableName}, false});
    else
        SaveAfterDeleteDouble();
    SetBillControls();
}

// --- cancel ---

void TDBOperation::CancelBillDouble() { cancelBill(Shape::Double); }
void TDBOperation::CancelBillThree() { cancelBill(Shape::Three); }
void TDBOperation::CancelBillSingle() { cancelBill(Shape::Single); }

void TDBOperation::cancelBill(Shape shape)
{
    if (!NeedSaveFlag)
        return;
    // Every pending change of the bill goes: the rows being edited, the
    // lines already posted into the cache, a provisional new master and a
    // deletion that was not saved.
    if (shape == Shape::Three)
        CancelRecord(SDataSet);
    if (shape != Shape::Single)
        CancelRecord(dDataSet);
    CancelRecord(mDataSet);
    if (shape == Shape::Three)
        discardPending({SDataSet});
    if (shape != Shape::Single)
        discardPending({dDataSet});
    discardPending({mDataSet});
    NewMasterFlag = false;
    CurrentDeleteBillNo.clear();
    SetBillControls();
    NeedSaveFlag = false;
}

void TDBOperation::discardPending(std::initializer_list<DataSet *> dataSets)
{
    for (DataSet *ds : dataSets)
        if (ds && ds->isActive())
            reportErrors([ds] { ds->cancelUpdates(); });
}

// --- save ---

void TDBOperation::SaveBillDouble()
{
    saveBill({LineRule::GoodsAndStore, Shape::Double, {DetailTableName}, true});
}

void TDBOperation::SaveBillThree()
{
    saveBill({LineRule::Goods, Shape::Three, {DetailTableName, SDetailTableName}, true});
}

void TDBOperation::SaveBillDoubleByStore()
{
    saveBill({LineRule::Store, Shape::Double, {DetailTableName}, true});
}

void TDBOperation::SaveBillPlain()
{
    saveBill({LineRule::NotEmpty, Shape::Double, {DetailTableName}, true});
}

void TDBOperation::SaveBillPlain2()
{
    SaveBillPlain();
}

void TDBOperation::SaveBillSingle()
{
    saveBill({LineRule::None, Shape::Single, {}, true});
}

void TDBOperation::SaveAfterDeleteDouble()
{
    saveBill({LineRule::None, Shape::Double, {DetailTableName}, false});
}

void TDBOperation::SaveAfterDeleteSingle()
{
    saveBill({LineRule::None, Shape::Single, {}, false});
}

void TDBOperation::saveBill(const SaveRecipe &recipe)
{
    if (!NeedSaveFlag)
        return;
    checkBillDate();
    checkLines(recipe.lines);
    if (recipe.checkNumber) {
        if (m_beforeWrite)
            m_beforeWrite();
        checkBillNumber();
    }
    if (!recipe.lineTables.isEmpty())
        deletePendingLinesInSave(recipe.lineTables);

    bool saved = false;
    if (recipe.scope == Shape::Single)
        saved = SaveDataSet(mDataSet);
    else if (recipe.scope == Shape::Three)
        saved = SaveMasterDetailSub();
    else
        saved = SaveMasterDetail();
    m_access.BeforeCommit = {};
    // Another workstation changed, posted or deleted the bill meanwhile:
    // the user was told, and the form shows what is stored now.
    if (!saved && m_access.LastSaveConflicted) {
        rereadAfterConflict(recipe.scope == Shape::Single ? Shape::Single : Shape::Three);
        return;
    }
    // A failed save was reported and rolled back; the bill stays unsaved.
    if (!saved)
        return;
    NewMasterFlag = false;
    CurrentDeleteBillNo.clear();
    SetBillControls();
    NeedSaveFlag = false;
}

void TDBOperation::rereadAfterConflict(Shape shape)
{
    if (shape == Shape::Three)
        CancelRecord(SDataSet);
    if (shape != Shape::Single)
        CancelRecord(dDataSet);
    CancelRecord(mDataSet);
    discardPending({SDataSet, dDataSet, mDataSet});
    NewMasterFlag = false;
    CurrentDeleteBillNo.clear();
    NeedSaveFlag = false;
    RefreshDataSet(mDataSet);
    if (shape != Shape::Single) {
        RefreshDataSet(dDataSet);
        if (shape == Shape::Three)
            RefreshDataSet(SDataSet);
    }
    SetBillControls();
}

// A date the database cannot keep is told here, in the user's words, on
// every engine (PostgreSQL would refuse it in its own).
void TDBOperation::checkBillDate() const
{
    const Field *date = mDataSet && mDataSet->isActive() && mDataSet->recNo() >= 0
                            ? mDataSet->findField(QStringLiteral("BILLDATE"))
                            : nullptr;
    if (!date || date->isNull() || date->asString().trimmed().isEmpty())
        return;
    if (!date->asDate().isValid())
        AbortWithWarning(QStringLiteral("单据日期") + date->asString().trimmed()
                         + QStringLiteral("不是有效的日期，不能保存单据"));
}

void TDBOperation::checkBillNumber() const
{
    const Field *code = mDataSet && mDataSet->isActive() && mDataSet->recNo() >= 0
                            ? mDataSet->findField(QStringLiteral("CODE"))
                            : nullptr;
    if (code && code->asString().trimmed().isEmpty())
        AbortWithWarning(QStringLiteral("单据号不能为空，不能保存单据"));
}

void TDBOperation::checkLines(LineRule rule)
{
    switch (rule) {
    case LineRule::None:
        return;
    case LineRule::GoodsAndStore:
        if (!BillKinds::linesAreBills(billType())) {
            const bool needsStore = BillKinds::linesNeedStore(billType());
            dropLines([this] { return isBlank(dDataSet, "GOODSID") || movesNothing(); },
                      [this, needsStore] {
                          if (needsStore && isBlank(dDataSet, "STOREID"))
                              AbortWithWarning(QStringLiteral("货品:") + fieldText(dDataSet, "GOODSNAME")
                                               + QStringLiteral("的仓库不能为空！"));
                      });
        } else if (dDataSet && dDataSet->findField(QStringLiteral("REBILLID"))) {
            // The empty line a new bill starts with settles nothing.
            dropLines(
                [this] {
                    return isBlank(dDataSet, "REBILLID")
                           && dDataSet->fieldByName(QStringLiteral("AMT"))->asDecimal().isZero();
                },
                {});
        }
        if (BillKinds::mayHaveNoLines(billType(), fieldText(mDataSet, "SFKTYPE").toInt()))
            return;
        break;
    case LineRule::Goods:
        dropLines([this] { return isBlank(dDataSet, "GOODSID") || movesNothing(); }, {});
        break;
    case LineRule::Store:
        dropLines([this] { return isBlank(dDataSet, "STOREID") || movesNothing(); }, {});
        break;
    case LineRule::NotEmpty:
        if (BillKinds::mayHaveNoLines(billType(), fieldText(mDataSet, "SFKTYPE").toInt()))
            return;
        break;
    }
    if (!dDataSet || !dDataSet->isActive() || dDataSet->isEmpty())
        AbortWithWarning(EmptyBill);
}

// The current line's quantities the kind counts are all zero: it would
// move nothing (a stock count's zero line says something and is kept).
bool TDBOperation::movesNothing() const
{
    const BillKind *kind = BillKinds::byCode(billType());
    if (!kind || !(kind->emptyLineLevels & (1 << BillKind::Lines)) || !dDataSet)
        return false;
    for (const QString &column : kind->lineQuantities) {
        const Field *f = dDataSet->findField(column);
        if (!f || !f->asDecimal().isZero())
            return false;
    }
    return true;
}

// Walks the lines from the first: a line `drop` picks is deleted, every
// other line passes `check`.
void TDBOperation::dropLines(const std::function<bool()> &drop, const std::function<void()> &check)
{
    DataSet *lines = dDataSet;
    if (!lines || !lines->isActive())
        return;
    if (!PostRecord(lines))
        throw SilentAbort();
    FirstRecord(lines);
    while (!lines->eof()) {
        if (drop()) {
            if (!DeleteRecord(lines))
                throw SilentAbort();
            continue;
        }
        if (check)
            check();
        NextRecord(lines);
    }
}

// The lines of a deleted bill that the dataset never showed go in the same
// transaction as the bill, by that bill's key alone. A deletion that is no
// longer pending (its bill is back in the list) deletes nothing.
void TDBOperation::deletePendingLinesInSave(const QStringList &tables)
{
    const QString billId = CurrentDeleteBillNo;
    if (billId.isEmpty())
        return;
    if (holdsBill(mDataSet, billId)) {
        CurrentDeleteBillNo.clear();
        return;
    }
    m_access.BeforeCommit = [tables, billId](SqlConnection &connection) {
        for (const QString &table : tables)
            connection.execCommand(QStringLiteral("DELETE FROM ") + checkedTable(table)
                                       + QStringLiteral(" WHERE BILLID = ?"),
                                   {billId});
    };
}

// --- lines ---

void TDBOperation::AddDetailLine()
{
    if (!isEditing() || !dDataSet)
        return;
    DataSet *lines = dDataSet;
    reportErrors([lines] { lines->append(); });
    NeedSaveFlag = true;
}

void TDBOperation::DeleteDetailLine()
{
    if (!isEditing())
        return;
    DeleteRecord(dDataSet);
    NeedSaveFlag = true;
}
