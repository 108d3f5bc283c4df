/*
 * Fills the lines of a settling or invoicing bill with the partner's open bills, then spreads the
 * master's amount over them. The two fill methods pick a bill kind, query the tables it relates
 * to, collect OpenBill rows and hand them to replaceLines. The two allocate methods walk those
 * lines from first to last, so the order of filling decides which bill is covered first. What is
 * open on a line is REBILLSUMAMT less REBILLDISCAMT.
 */
#include "DBOperation.h"

#include "core/b_Global.h"
#include "database/BillKinds.h"
#include "platform/Decimal.h"

#include <QDate>

#include <algorithm>
#include <QSqlQuery>

namespace {

// One open bill of the partner.
struct OpenBill
{
    // The order matters: rows are built by position from the SELECT columns. settledAmt takes
    // SURAMT for an opening balance, DISCAMT for a settled bill and FaPiaoAMT for an invoiced one.
    QVariant billId, billType, sumAmt, settledAmt, code, billDate;
};

// The kind whose lines are being filled: the engine's, else the one of
// the side (mode 1: clients) that settles or invoices.
const BillKind &fillingKind(const QString &table, BillKind::Relation relation, int mode)
{
    const BillKind *kind = BillKinds::byMaster(table);
    if (kind && kind->relation == relation)
        return *kind;
    return BillKinds::relating(mode == 1 ? BillKind::Side::Sales : BillKind::Side::Purchase, relation);
}

// An advance (the SFKTYPE of a receipt's or payment's advance) settles no bill.
bool isAdvance(const DataSet *master)
{
    // A missing SFKTYPE counts as 0, and kinds whose advanceSettlement is 0 are skipped below, so
    // 0 never makes an advance.
    const Field *settlement = master->findField(QStringLiteral("SFKTYPE"));
    const int type = settlement ? settlement->asInteger() : 0;
    for (const BillKind *k : BillKinds::byPosting(BillKind::Posting::Settlement))
        if (k->advanceSettlement != 0 && k->advanceSettlement == type)
            return true;
    return false;
}

// Gives 0, the value of a plain client or vendor, when the master has no such column.
int partnerFlag(const DataSet *master, int mode)
{
    const Field *flag = master->findField(mode == 1 ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag"));
    return flag ? flag->asInteger() : 0;
}

// For a sum of 1000 with 300 settled this gives 700; a return filled as -200 and -50 gives -150.
Decimal openAmount(const DataSet *lines)
{
    return lines->fieldByName(QStringLiteral("REBILLSUMAMT"))->asDecimal()
           - lines->fieldByName(QStringLiteral("REBILLDISCAMT"))->asDecimal();
}

// The lines become the partner's open bills, one line each; the lines stay
// in edit while the bill is edited.
void replaceLines(DataSet *master, DataSet *lines, const QList<OpenBill> &bills)
{
    while (lines->isActive() && !lines->isEmpty()) {
        lines->first();
        lines->deleteRecord();
    }
    for (const OpenBill &b : bills) {
        lines->append();
        lines->setFieldValue(QStringLiteral("REBILLID"), b.billId);
        lines->setFieldValue(QStringLiteral("REBILLTYPE"), b.billType);
        lines->setFieldValue(QStringLiteral("REBILLSUMAMT"), b.sumAmt);
        lines->setFieldValue(QStringLiteral("REBILLDISCAMT"), b.settledAmt);
        lines->setFieldValue(QStringLiteral("REBILLCODE"), b.code);
        lines->setFieldValue(QStringLiteral("REBILLDATE"), b.billDate);
        lines->post();
    }
    if (master->isEditing())
        lines->edit();
}

} // namespace

// Everything is read before the lines are touched, so a failed query returns with the old lines
// and NeedSaveFlag unchanged. For an advance the bills read are dropped again, which leaves the
// lines empty.
void TDBOperation::FillPaymentReBills(DataSet *master, DataSet *lines, const QString &partnerId, int mode)
{
    if (!master || !lines)
        return;
    const bool client = mode == 1;
    const int flag = partnerFlag(master, mode);
    const BillKind &kind = fillingKind(MasterTableName, BillKind::Relation::Settles, mode);
    QList<OpenBill> bills;
    if (!reportErrors([&] {
            if (!AConnection)
                throw DatabaseError(QStringLiteral("The bill has no connection"));
            // The opening balance first, then the bills by date and number.
            if (flag == 0) {
                // The partner's own id stands in for a bill id, with openingLine as its type. A
                // null counts as 0 in the test: a BEGINAMOUNT of 500 with a null SURAMT is still
                // open.
                QSqlQuery q = AConnection->exec(
                    client ? QStringLiteral("SELECT CLIENTID, BEGINAMOUNT, SURAMT FROM CLIENT WHERE CLIENTID = ? AND "
                                            "COALESCE(BEGINAMOUNT, 0) - COALESCE(SURAMT, 0) <> 0")
                           : QStringLiteral("SELECT VENDORID, BEGINAMOUNT, SURAMT FROM VENDOR WHERE VENDORID = ? AND "
                                            "COALESCE(BEGINAMOUNT, 0) - COALESCE(SURAMT, 0) <> 0"),
                    {partnerId});
                while (q.next())
                    bills.append({q.value(0), kind.openingLine, q.value(1), q.value(2),
                                  client ? QStringLiteral("期初应收款") : QStringLiteral("期初应付款"),
                                  QDate(1999, 12, 12)});
            }
            // The bills this kind settles, as the catalogue names them; a
            // return's credit is open with the opposite sign.
            QList<OpenBill> open;
            for (int code : kind.relatedKinds) {
                const BillKind *r = BillKinds::byCode(code);
                if (!r)
                    continue;
                // A return's partner is a plain client or vendor.
                if (r->partyFlagColumn.isEmpty() && flag != 0)
                    continue;
                // Only the table and column names from the catalogue are put into the text;
                // partner and flag are bound. The test can use the unsigned columns for returns
                // too, as a difference that is not zero stays so when its sign is turned.
                QString sql = QStringLiteral("SELECT BILLID, BILLTYPE, %1, %2, CODE, BILLDATE FROM %3 "
                                             "WHERE SUMAMT - COALESCE(DISCAMT, 0) <> 0 AND FLAGPOST = 1 AND %4 = ?")
                                  .arg(r->credit ? QStringLiteral("-SUMAMT") : QStringLiteral("SUMAMT"),
                                       r->credit ? QStringLiteral("-COALESCE(DISCAMT, 0)") : QStringLiteral("DISCAMT"),
                                       r->master, r->partyColumn);
                QVariantList values{partnerId};
                if (!r->partyFlagColumn.isEmpty()) {
                    // Appended last because its placeholder must match the flag, the second bound
                    // value. A null flag column counts as 0.
                    sql += QStringLiteral(" AND COALESCE(%1, 0) = ?").arg(r->partyFlagColumn);
                    values.append(flag);
                }
                QSqlQuery q = AConnection->exec(sql, values);
                while (q.next())
                    open.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
            }
            // Each kind came from its own query, so the bills are merged by date here. Equal dates
            // are ordered by code compared as text, which puts "10" before "9". The opening
            // balance is already in the other list and so keeps the first place.
            std::stable_sort(open.begin(), open.end(), [](const OpenBill &a, const OpenBill &b) {
                const QDate da = a.billDate.toDate(), db = b.billDate.toDate();
                return da != db ? da < db : a.code.toString() < b.code.toString();
            });
            bills += open;
        }))
        return;
    if (isAdvance(master))
        bills.clear();
    reportErrors([&] { replaceLines(master, lines, bills); });
    // Set even if replaceLines failed, since some lines may have been deleted or added by then.
    NeedSaveFlag = true;
}

// Works like FillPaymentReBills, but without an opening balance or a check for an advance. Date
// and code order the bills only within one kind; the kinds follow each other as relatedKinds lists
// them.
void TDBOperation::FillInvoiceReBills(DataSet *master, DataSet *lines, const QString &partnerId, int mode)
{
    if (!master || !lines)
        return;
    const BillKind &kind = fillingKind(MasterTableName, BillKind::Relation::Invoices, mode);
    QList<OpenBill> bills;
    if (!reportErrors([&] {
            if (!AConnection)
                throw DatabaseError(QStringLiteral("The bill has no connection"));
            // The plain partner's bills that want an invoice and are not
            // fully invoiced.
            for (int code : kind.relatedKinds) {
                const BillKind &r = *BillKinds::byCode(code);
                QSqlQuery q = AConnection->exec(
                    QStringLiteral("SELECT BILLID, BILLTYPE, SUMAMT, FaPiaoAMT, CODE, BILLDATE FROM %1 "
                                   "WHERE SUMAMT - COALESCE(FaPiaoAMT, 0) <> 0 AND FLAGPOST = 1 AND YaoPiaoFlag = 1 "
                                   "AND %2 = ? AND COALESCE(%3, 0) = 0 ORDER BY BILLDATE, CODE")
                        .arg(r.master, r.partyColumn, r.partyFlagColumn),
                    {partnerId});
                while (q.next())
                    bills.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)});
            }
        }))
        return;
    reportErrors([&] { replaceLines(master, lines, bills); });
    NeedSaveFlag = true;
}

namespace {

// The walk of both allocations, in exact decimals.
void allocate(DataSet *master, DataSet *lines, Decimal amount)
{
    if (!lines->isActive() || lines->isEmpty()) {
        return;
    }
    // An amount of 1000 over lines open for 700 and 500 gives the first 700 and the second the
    // remaining 300. A return open for -150 takes -150 and so raises what is left for later lines
    // by 150.
    if (!amount.isZero()) {
        lines->first();
        while (!lines->eof()) {
            lines->edit();
            const Decimal open = openAmount(lines);
            // Only a shortfall stops the walk, and that line is left in edit, not posted. An exact
            // match goes on: 700 over 700 and 500 leaves 0, so the second line gets 0 and the walk
            // ends there.
            if ((amount - open).isNegative()) {
                lines->fieldByName(QStringLiteral("AMT"))->setAsDecimal(amount);
                return;
            }
            lines->fieldByName(QStringLiteral("AMT"))->setAsDecimal(open);
            lines->post();
            amount -= open;
            lines->next();
        }
        return;
    }
    // With a zero amount the flow turns round: each line takes its full open amount and the master
    // receives the sum, such as 550 for lines of 700 and -150.
    Decimal total;
    lines->first();
    while (!lines->eof()) {
        lines->edit();
        const Decimal open = openAmount(lines);
        lines->fieldByName(QStringLiteral("AMT"))->setAsDecimal(open);
        lines->post();
        total += open;
        lines->next();
    }
    // The master may still be in browse state, and its AMT can be set only in edit.
    if (!master->isEditing())
        master->edit();
    master->fieldByName(QStringLiteral("AMT"))->setAsDecimal(total);
}

} // namespace

void TDBOperation::AllocateReBillsWithWaiver(DataSet *master, DataSet *lines)
{
    if (!master || !lines)
        return;
    if (!isAdvance(master)) {
        const Field *waiver = master->findField(QStringLiteral("MianAMT"));
        // The waiver settles bills as money does: an AMT of 900 with a MianAMT of 100 spreads
        // 1000. A master without that field spreads AMT alone.
        allocate(master, lines,
                 master->fieldByName(QStringLiteral("AMT"))->asDecimal() + (waiver ? waiver->asDecimal() : Decimal()));
    }
    // Tested after allocating, because the zero-amount path may itself have put the master into
    // edit.
    if (master->isEditing())
        lines->edit();
    NeedSaveFlag = true;
}

// Spreads the master's AMT alone; neither a waiver nor an advance is looked at here.
void TDBOperation::AllocateReBills(DataSet *master, DataSet *lines)
{
    if (!master || !lines)
        return;
    allocate(master, lines, master->fieldByName(QStringLiteral("AMT"))->asDecimal());
    if (master->isEditing())
        lines->edit();
    NeedSaveFlag = true;
}
