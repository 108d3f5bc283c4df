/*
 * Applies the rules for adding, changing and deleting accounts to a list whose edits are cached. A
 * caller opens a category, asks for a refusal, and then either deletes the current account or
 * creates an AccountEdit, calls save until it returns nothing, and ends with finish. Changes reach
 * the database through one transaction per write, while the checks for use, balances and
 * duplicates query the database directly and do not see pending rows. Afterwards a stored
 * procedure rebuilds the derived account data and the lookup lists are reopened.
 */
#include "ChartOfAccounts.h"

#include "FinanceServices.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"
#include "platform/CurrentValue.h"

namespace ChartOfAccounts {

namespace {

// Relies on scalar giving an invalid QVariant when no row matches, so the queries passed in select
// a column that is filled in a found row.
bool hasRow(const QString &sql, const QVariantList &values)
{
    return DmData->cntRemote->scalar(sql, values).isValid();
}

// Writes the list's pending rows in one transaction. A failure is rolled
// back and shown; the rows stay pending.
bool writeList(DataSet *list)
{
    // Errors of the platform's Exception type are turned into false here; other exceptions pass on
    // to the caller.
    try {
        TransactionScope transaction(*DmData->cntRemote);
        list->applyUpdates();
        transaction.commit();
        return true;
    } catch (const Exception &e) {
        Global->Dialog.ShowError(e.message());
        return false;
    }
}

} // namespace

void OpenCategory(DataSet *list, int category)
{
    list->close();
    // The list is reused for each category, so the update table is set just the first time.
    if (list->updateTable().isEmpty())
        list->setUpdateTable(QStringLiteral("Iteminfo"), {QStringLiteral("itembm")});
    list->setParam(QStringLiteral("param1"), category);
    list->open();
}

// Borrows a shared lookup dataset of the data module: it is closed before its parameter changes,
// and the result is taken before it is closed again.
bool IsUsed(const QString &code)
{
    DataSet *used = DmData->LOOK_CW_PingZhengD;
    used->close();
    used->setParam(QStringLiteral("Param1"), code);
    used->open();
    const bool result = !used->isEmpty();
    used->close();
    return result;
}

// A row full of zeros or nulls does not count, so merely having a row blocks nothing. A balance of
// 0 with a debit of 50 does count.
bool HasOpeningBalance(const QString &code)
{
    return hasRow(QStringLiteral("SELECT itembm FROM CW_initbala WHERE itembm = ? AND (COALESCE(balance, 0) <> 0 "
                                 "OR COALESCE(debit, 0) <> 0 OR COALESCE(credit, 0) <> 0 OR COALESCE(plhavedone, 0) <> 0)"),
                  {code});
}

std::optional<QString> AddBelowRefusal(DataSet *list)
{
    // An account on level 5 can still get a child on level 6; one on level 6 cannot.
    if (list->fieldByName(QStringLiteral("kmjc"))->asInteger() >= MaxLevel)
        return QStringLiteral("科目最多6级。");
    const QString code = currentValue<QString>(list, "itembm").trimmed();
    // A child would turn this account into a parent, while its voucher lines and opening balance
    // stay filed under its own code.
    if (IsUsed(code))
        return QStringLiteral("科目已使用不能增加下级科目。");
    if (HasOpeningBalance(code))
        return QStringLiteral("科目已有期初余额不能增加下级科目。");
    return std::nullopt;
}

// The first rule that applies supplies the message; nothing is changed here. A Detailflag of 0
// marks an account with others below it.
std::optional<QString> DeleteRefusal(DataSet *list)
{
    const QString code = currentValue<QString>(list, "itembm").trimmed();
    if (IsUsed(code))
        return QStringLiteral("科目已使用不能删除。");
    if (list->fieldByName(QStringLiteral("Detailflag"))->asInteger() == 0)
        return QStringLiteral("非明细科目科目不能删除。");
    if (hasRow(QStringLiteral("SELECT itembm FROM bmqc WHERE itembm = ?"), {code}))
        return QStringLiteral("部门核算中已使用不能删除。");
    if (hasRow(QStringLiteral("SELECT itembm FROM xmqc WHERE itembm = ?"), {code}))
        return QStringLiteral("项目核算中已使用不能删除。");
    if (HasOpeningBalance(code))
        return QStringLiteral("科目已有期初余额不能删除。");
    return std::nullopt;
}

bool DeleteCurrent(DataSet *list)
{
    // This removes the row from the cached list only; writeList carries the deletion to the
    // database.
    list->deleteRecord();
    const bool written = writeList(list);
    if (written) {
        // The parent may have become a detail account.
        SqlCommand::execute(*DmData->cntRemote, QStringLiteral("exec Update_Iteminfo_fullname_ALL "));
    }
    // The lookup lists are reopened whether or not the write succeeded.
    RefreshDetailAccounts();
    return written;
}

void RefreshDetailAccounts()
{
    // The voucher's account box, and the names its lines show.
    for (DataSet *accounts : {DmData->LooK_ItemInfo_New, DmData->LooK_ItemInfo_ALL}) {
        accounts->close();
        accounts->open();
    }
}

int DefaultDirection(int category)
{
    return category == 2 || category == 3 ? -1 : 1;
}

// --- AccountEdit ---

AccountEdit::AccountEdit(DataSet *list, int mode, int category)
    : m_list(list), m_mode(mode), m_category(category)
{
    const bool empty = list->isEmpty();
    if (mode == Change) {
        const QString code = currentValue<QString>(list, "itembm").trimmed();
        m_code = code;
        m_parent = currentValue<QString>(list, "PrevNO").trimmed();
        if (m_parent.isEmpty())
            m_parent = TopParent;
        m_length = GetNextItemLen(m_parent);
        // For code 100201 under parent 1002 with segment length 2, start and m_segment are both 01
        // and m_oldCode becomes 100201. At the top level the parent part stays empty and the whole
        // code is the segment.
        const QString start = code.right(m_length);
        if (m_parent != TopParent) {
            m_parentPart = m_parent;
            m_segment = code.mid(m_parent.size());
        } else {
            m_segment = code;
        }
        m_oldCode = m_parentPart + start;
        // One failed condition locks the segment; check() enforces the same lock again when
        // saving.
        m_segmentEnabled = !IsUsed(code) && IsMXKM(code) && !HasOpeningBalance(code);
        m_wbhs = list->fieldByName(QStringLiteral("wbhs"))->asInteger();
        list->edit();
        return;
    }

    // On an empty list there is no account to go below, so AddBelow falls through to the other
    // branch and creates a top-level account.
    if (mode == AddBelow && !empty) {
        m_parent = currentValue<QString>(list, "itembm").trimmed();
    } else {
        const QString prev = empty ? QString() : currentValue<QString>(list, "PrevNO").trimmed();
        m_parent = prev.isEmpty() ? TopParent : prev;
    }
    // Below a parent the next free segment is proposed; at the top level it stays empty for the
    // user to type.
    if (m_parent != TopParent) {
        m_parentPart = m_parent;
        m_segment = GetNextItemBM(m_parent);
    }
    m_length = GetNextItemLen(m_parent);
    // The parent has to be read before this, because append moves the cursor to the new blank row.
    list->append();
    list->fieldByName(QStringLiteral("zl"))->setAsInteger(category);
    list->fieldByName(QStringLiteral("jhd"))->setAsInteger(DefaultDirection(category));
    // The level kmjc is only a placeholder until finish has the levels rebuilt.
    for (const char *flag : {"bmhs", "xmhs", "wbhs", "xjyh", "xjll", "gdzc", "ljzj", "kmjc"})
        list->fieldByName(QLatin1String(flag))->setAsInteger(0);
    list->fieldByName(QStringLiteral("PrevNO"))->setAsString(m_parent);
    m_wbhs = 1;
}

bool AccountEdit::cashFlowShown() const
{
    // Compares text, not numbers, and uses the code as it was when the dialog opened: 100201 is
    // cut to 1002 and qualifies, 1102 does not.
    return m_mode == Change && m_code.left(4) < QLatin1String("1102");
}

std::optional<AccountEdit::Refusal> AccountEdit::check(const QString &code, const QString &segmentText) const
{
    // The length must match exactly: with length 2, both 1 and 001 are refused. save passes the
    // trimmed text, so surrounding blanks do not count.
    if (segmentText.size() != m_length)
        return Refusal{QStringLiteral("科目编码的长度有错误"), Field::Segment};
    // Lines and opening balances are kept by code: such an account keeps it.
    if (m_mode == Change && !m_segmentEnabled && code != m_code)
        return Refusal{QStringLiteral("科目已使用或已有期初余额，不能修改科目编码"), Field::Segment};
    if (m_list->fieldByName(QStringLiteral("itemmc"))->asString().trimmed().isEmpty())
        return Refusal{QStringLiteral("请输入科目名称"), Field::Name};
    // A new account may not match an existing code. A changed one leaves its old code out of the
    // search, so saving it with the code untouched is no duplicate.
    if (m_mode != Change) {
        if (hasRow(QStringLiteral("SELECT itembm FROM Iteminfo WHERE itembm = ?"), {code}))
            return Refusal{QStringLiteral("科目已经被使用"), Field::Segment};
    } else if (hasRow(QStringLiteral("SELECT itembm FROM Iteminfo WHERE itembm = ? AND itembm <> ?"), {code, m_oldCode})) {
        return Refusal{QStringLiteral("科目已经被使用555"), Field::Segment};
    }
    return std::nullopt;
}

std::optional<AccountEdit::Refusal> AccountEdit::save(const QString &segmentText, int wbhs)
{
    if (!m_list->isEditing())
        m_list->edit();     // again after a write that failed
    m_list->fieldByName(QStringLiteral("wbhs"))->setAsInteger(wbhs);
    if (wbhs != 3)
        m_list->fieldByName(QStringLiteral("wbmc"))->setAsString(QString());
    const QString segment = segmentText.trimmed();
    // TopParent is a marker and never becomes part of a code: segment 1002 stays 1002 at the top,
    // while 03 below 1002 gives 100203.
    const QString code = m_parent == TopParent ? segment : m_parent + segment;
    if (auto refusal = check(code, segment))
        return refusal;
    // Code and parent are written only after the checks pass, so a refused row keeps its former
    // code, though wbhs and wbmc are already updated.
    m_list->fieldByName(QStringLiteral("itembm"))->setAsString(code);
    m_list->fieldByName(QStringLiteral("PrevNO"))->setAsString(m_parent);
    m_list->post();
    // The text is empty because writeList has already shown the error.
    if (!writeList(m_list))
        return Refusal{QString(), Field::Segment};
    return std::nullopt;
}

// Needed after a successful save as well as after a cancel. The open edit is cancelled before the
// cached changes are dropped, and the procedure runs before the lists reopen so that they read the
// rebuilt data.
void AccountEdit::finish()
{
    if (m_list->isEditing())
        m_list->cancel();
    m_list->cancelUpdates();
    SqlCommand::execute(*DmData->cntRemote, QStringLiteral("exec Update_Iteminfo_fullname_ALL "));
    RefreshDetailAccounts();
}

} // namespace ChartOfAccounts
