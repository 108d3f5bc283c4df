#pragma once

#include <QString>

#include <optional>

class DataSet;

// The rules of the chart of accounts, apart from its dialogs. They work on
// the data module's list of one category (`LooK_ItemInfo`, cached writes):
// levels, code segments, the checks of adding, changing and deleting, and
// the saves, each in one transaction.
namespace ChartOfAccounts {

constexpr int MaxLevel = 6;
const QString TopParent = QStringLiteral("0000");

enum Mode { AddSameLevel = 1, AddBelow = 2, Change = 3 };

// Opens the chart's list on one category (1 to 5), writable to Iteminfo.
void OpenCategory(DataSet *list, int category);
// Whether an account has voucher lines.
bool IsUsed(const QString &code);
// Whether an account holds an opening balance (or year-to-date figures).
bool HasOpeningBalance(const QString &code);
// The refusal of 增加下级 on the list's current account, or nothing.
std::optional<QString> AddBelowRefusal(DataSet *list);
// The refusal of 删 除 on the list's current account, or nothing.
std::optional<QString> DeleteRefusal(DataSet *list);
// Deletes the current account and writes the list in one transaction;
// false (rolled back, the error shown) when the write fails.
bool DeleteCurrent(DataSet *list);
// Reopens the account lists the voucher form reads.
void RefreshDetailAccounts();
// Debit (1) for assets, costs and profit and loss; credit (-1) otherwise.
int DefaultDirection(int category);

// One opening of the account edit dialog: a new row inserted into the list
// (modes 1 and 2) or the current row put into edit (mode 3).
class AccountEdit
{
public:
    enum class Field { Segment, Name };
    struct Refusal
    {
        QString text;
        Field field;
    };

    AccountEdit(DataSet *list, int mode, int category);

    int mode() const { return m_mode; }
    DataSet *list() const { return m_list; }
    QString parent() const { return m_parent; }
    // The read-only part shown before the segment: empty at the top level.
    QString parentPart() const { return m_parentPart; }
    int segmentLength() const { return m_length; }
    QString segment() const { return m_segment; }
    bool segmentEnabled() const { return m_segmentEnabled; }
    int foreignCurrency() const { return m_wbhs; }
    bool currencyEnabled() const { return m_wbhs == 3; }
    // The cash-flow box: changing a cash or bank account (code before 1102).
    bool cashFlowShown() const;

    // Checks and writes the account: wbhs 1, 2 or 3; the name and the other
    // attributes are already in the row. A refusal leaves the row pending;
    // a failed write is rolled back and reported (a refusal with no text).
    std::optional<Refusal> save(const QString &segmentText, int wbhs);
    // Drops what was not saved, rebuilds the chart's full names, levels and
    // detail flags, and reopens the detail-account list.
    void finish();

private:
    std::optional<Refusal> check(const QString &code, const QString &segmentText) const;

    DataSet *m_list;
    int m_mode;
    int m_category;
    QString m_parent;
    QString m_parentPart;
    QString m_segment;
    QString m_oldCode;
    QString m_code;             // the changed account's code
    int m_length = 0;
    bool m_segmentEnabled = true;
    int m_wbhs = 1;
};

} // namespace ChartOfAccounts
