#include "FinanceProcedures.h"

#include "CashFlow.h"
#include "FinanceBooks.h"
#include "KeyProcedures.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString TopParent = QStringLiteral("0000");
const QString FullNameSeparator = QStringLiteral("-");
// Deeper chains than this are broken data (a PrevNO loop), not a chart.
constexpr int MaxDepth = 32;

bool isTop(const QString &parent)
{
    return parent.isEmpty() || parent == TopParent;
}

// --- voucher numbering ---

QString currentPeriod(SqlConnection &conn)
{
    return FinanceBooks::currentPeriod(conn);
}

// The period a voucher counts in: its own once stored, the current one
// before its first save.
QString voucherPeriod(SqlConnection &conn, const QString &billId)
{
    const QVariant stored = conn.scalar(QStringLiteral("SELECT YYYYMM FROM CW_PingZhengM WHERE BILLID = ?"), {billId});
    return stored.isValid() ? stored.toString().trimmed() : currentPeriod(conn);
}

// Serials count per period, numbers per period and voucher word. `exceptBill`
// leaves one voucher out of the count (the one being numbered).
struct Numbering
{
    SqlConnection &conn;
    QString period;
    int credType;
    QString exceptBill;

    qint64 nextSerial() const
    {
        return conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CredNO), 0) FROM CW_PingZhengM "
                                          "WHERE YYYYMM = ? AND BILLID <> ?"),
                           {period, exceptBill})
                   .toLongLong()
               + 1;
    }
    qint64 nextNumber() const
    {
        return conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CredCode), 0) FROM CW_PingZhengM "
                                          "WHERE YYYYMM = ? AND CredTypeID = ? AND BILLID <> ?"),
                           {period, credType, exceptBill})
                   .toLongLong()
               + 1;
    }
    bool serialTaken(qint64 serial) const
    {
        return conn.scalar(QStringLiteral("SELECT 1 FROM CW_PingZhengM WHERE YYYYMM = ? AND CredNO = ? AND BILLID <> ?"),
                           {period, serial, exceptBill})
            .isValid();
    }
    bool numberTaken(qint64 number) const
    {
        return conn.scalar(QStringLiteral("SELECT 1 FROM CW_PingZhengM "
                                          "WHERE YYYYMM = ? AND CredTypeID = ? AND CredCode = ? AND BILLID <> ?"),
                           {period, credType, number, exceptBill})
            .isValid();
    }
};

void voucherKey(ProcedureContext &c)
{
    // The voucher table's key run, as every other table draws its keys.
    c.setOutput(QStringLiteral("@R_KeyValue"), KeyCall::RowKey.call(c.connection(), {QStringLiteral("CW_PingZhengM")}).key);
}

void nextSerialAndNumber(ProcedureContext &c)
{
    // No voucher is left out: an empty key (not NULL, which would match nothing).
    const Numbering n{c.connection(), currentPeriod(c.connection()), c.integer(QStringLiteral("@CredTypeID")),
                      QStringLiteral("")};
    c.setOutput(QStringLiteral("@CredNo"), n.nextSerial());
    c.setOutput(QStringLiteral("@CredCode"), n.nextNumber());
}

void serialAndNumberTaken(ProcedureContext &c)
{
    const QString billId = c.text(QStringLiteral("@BILLID"));
    const Numbering n{c.connection(), voucherPeriod(c.connection(), billId), c.integer(QStringLiteral("@CredTypeID")),
                      billId};
    c.setOutput(QStringLiteral("@CredNoCF"), n.serialTaken(c.integer(QStringLiteral("@CredNo"))) ? 1 : 0);
    c.setOutput(QStringLiteral("@CredCodeCF"), n.numberTaken(c.integer(QStringLiteral("@CredCode"))) ? 1 : 0);
}

// Runs inside the save of a voucher, after its row was written: under the
// period's numbering lock it moves a serial or number that another voucher
// took meanwhile (or one never drawn, 0) to the next free one. Two
// workstations saving the same number at once thus end with two numbers.
void fixSerialAndNumber(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString billId = c.text(QStringLiteral("@BILLID"));
    QSqlQuery row = conn.exec(QStringLiteral("SELECT YYYYMM, CredTypeID, FLAGCheck FROM CW_PingZhengM WHERE BILLID = ?"),
                              {billId});
    if (!row.next())
        throw SqlError(QStringLiteral("Voucher %1 does not exist.").arg(billId));
    // Audited on another workstation while this one edited it.
    if (row.value(2).toInt() == 1)
        throw SqlError(QStringLiteral("此凭证已经审核，不能修改！"));
    const QString period = row.value(0).toString().trimmed();
    const int credType = row.value(1).toInt();
    if (credType <= 0)
        throw SqlError(QStringLiteral("Voucher %1 has no voucher word.").arg(billId));

    // Every save of the period queues here; the reads below then see the
    // vouchers that the saves before ours committed.
    FinanceBooks::lockPeriod(c, period);
    // The period may have been closed while the voucher was being entered.
    if (period < currentPeriod(conn))
        throw SqlError(QStringLiteral("凭证所在会计期间%1已经结账，不能保存凭证！").arg(period));
    row = conn.exec(QStringLiteral("SELECT CredNO, CredCode FROM CW_PingZhengM WHERE BILLID = ?"), {billId});
    row.next();
    qint64 serial = row.value(0).toLongLong();
    qint64 number = row.value(1).toLongLong();

    const Numbering n{conn, period, credType, billId};
    int changed = 0;
    if (serial <= 0 || n.serialTaken(serial)) {
        serial = n.nextSerial();
        changed = 1;
    }
    if (number <= 0 || n.numberTaken(number)) {
        number = n.nextNumber();
        changed = 1;
    }
    // CODE orders the voucher lists: period, word, number ("201603-01-000012").
    const QString code = QStringLiteral("%1-%2-%3").arg(period).arg(credType, 2, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
    if (changed)
        conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CredNO = ?, CredCode = ?, CredNOCF = 0, CredCodeCF = 0, CODE = ? "
                                        "WHERE BILLID = ?"),
                         {serial, number, code, billId});
    else
        conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CODE = ? WHERE BILLID = ?"), {code, billId});
    CashFlow::refreshVoucherMarks(conn, billId);
    c.setOutput(QStringLiteral("@CredNo"), serial);
    c.setOutput(QStringLiteral("@CredCode"), number);
    c.setOutput(QStringLiteral("@Changed"), changed);
}

// --- account codes ---

// The level of an account by its parent chain: 1 for a top-level account.
int accountDepth(SqlConnection &conn, const QString &code)
{
    int depth = 0;
    QString at = code;
    while (!isTop(at)) {
        const QVariant parent = conn.scalar(QStringLiteral("SELECT PrevNO FROM Iteminfo WHERE itembm = ?"), {at});
        if (!parent.isValid())
            throw SqlError(QStringLiteral("Account %1 is not in the chart.").arg(at));
        if (++depth > MaxDepth)
            throw SqlError(QStringLiteral("The parents of account %1 form a loop.").arg(code));
        at = parent.toString().trimmed();
    }
    return depth;
}

// Segment lengths per level come from the account set's code scheme
// (ACCINFO STEP0 for the top level, STEP1 below it, ...), 4-2-2-2-2-2 where
// it sets none.
int segmentLength(SqlConnection &conn, const QString &parent)
{
    const int level = accountDepth(conn, parent.trimmed());
    const int fallback = level == 0 ? 4 : 2;
    if (level > 9)
        return fallback;
    const int length = conn.scalar(QStringLiteral("SELECT STEP%1 FROM ACCINFO WHERE GUID = ?").arg(level),
                                   {QStringLiteral("0001")})
                           .toInt();
    return length > 0 ? length : fallback;
}

void nextSegmentLength(ProcedureContext &c)
{
    c.setOutput(QStringLiteral("@NextItemBMLen"), segmentLength(c.connection(), c.text(QStringLiteral("@PrevNO"))));
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar ch) { return ch.isDigit(); });
}

// The next free segment under a parent: one above the highest numeric
// segment of its children, zero-padded to the level's length.
void nextSegment(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString parent = c.text(QStringLiteral("@PrevNO")).trimmed();
    const int length = segmentLength(conn, parent);
    const int stem = isTop(parent) ? 0 : int(parent.size());
    qint64 highest = 0;
    QSqlQuery children = conn.exec(QStringLiteral("SELECT itembm FROM Iteminfo WHERE PrevNO = ?"),
                                   {isTop(parent) ? TopParent : parent});
    while (children.next()) {
        const QString code = children.value(0).toString().trimmed();
        const QStringView segment = QStringView(code).mid(stem);
        if (segment.size() == length && allDigits(segment))
            highest = std::max(highest, segment.toLongLong());
    }
    const QString next = QStringLiteral("%1").arg(highest + 1, length, 10, QLatin1Char('0'));
    if (next.size() > length)
        throw SqlError(QStringLiteral("No free code of %1 digits left under %2.").arg(length).arg(parent));
    c.setOutput(QStringLiteral("@bill_no_selfd"), next);
}

// Keeps the derived columns of the chart in step with the tree: the level
// (kmjc), the full name (the names from the top down, joined by "-") and
// the detail flag (an account without sub-accounts).
void rebuildFullNames(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    struct Account
    {
        QString name, parent, fullName;
        int level = 0, detail = 0;
    };
    QHash<QString, Account> chart;
    QSet<QString> parents;
    QSqlQuery rows = conn.exec(QStringLiteral("SELECT itembm, itemmc, PrevNO, FullName, kmjc, Detailflag FROM Iteminfo"));
    while (rows.next()) {
        const QString code = rows.value(0).toString().trimmed();
        const QString parent = rows.value(2).toString().trimmed();
        chart.insert(code, {rows.value(1).toString().trimmed(), parent, rows.value(3).toString(),
                            rows.value(4).toInt(), rows.value(5).toInt()});
        parents.insert(parent);
    }

    // Full name and level by walking up; an unknown or looping parent ends
    // the walk, so broken rows still get a name.
    const auto derive = [&chart](const QString &code, QString *fullName) {
        QStringList names;
        QString at = code;
        while (!isTop(at) && chart.contains(at) && names.size() < MaxDepth) {
            names.prepend(chart.value(at).name);
            at = chart.value(at).parent;
        }
        *fullName = names.join(FullNameSeparator);
        return int(names.size());
    };

    for (auto it = chart.cbegin(); it != chart.cend(); ++it) {
        QString fullName;
        const int level = derive(it.key(), &fullName);
        const int detail = parents.contains(it.key()) ? 0 : 1;
        const Account &a = it.value();
        if (a.fullName != fullName || a.level != level || a.detail != detail)
            conn.execCommand(QStringLiteral("UPDATE Iteminfo SET FullName = ?, kmjc = ?, Detailflag = ? WHERE itembm = ?"),
                             {fullName, level, detail, it.key()});
    }
}

} // namespace

void registerFinanceProcedures(ProcedureRegistry &registry)
{
    registry.add(FinanceCall::VoucherKey.procedure(voucherKey, true));
    registry.add(FinanceCall::NextNumber.procedure(nextSerialAndNumber));
    registry.add(FinanceCall::NumberTaken.procedure(serialAndNumberTaken));
    registry.add(FinanceCall::FixNumber.procedure(fixSerialAndNumber, true));
    registry.add(FinanceCall::NextAccountCode.procedure(nextSegment));
    registry.add(FinanceCall::NextAccountCodeLength.procedure(nextSegmentLength));
    registry.add(FinanceCall::RebuildAccountNames.procedure(rebuildFullNames, true));
}
