/*
 * Saves cash and bank bills straight into their tables and reads back what posting them did to the
 * money ledgers. A test fills in a CashBill, cashBill writes it in one transaction and returns its
 * id, and the test then posts that id. Balances are read as whole cents from the ledger rows, and
 * the table list serves for comparing contents before and after a step.
 */
#pragma once

// Cash and bank bills written as the forms save them, on the stock books'
// fixture, with the money balances the ledgers add up to.
#include "StockTestFixture.h"

// Tests fill this with designated initializers, which C++ accepts only in the order of
// declaration, so moving a field breaks them.
struct CashBill
{
    const char *table = "STOREMOVEM";
    QString from{};             // VENDORID: account paid from, carrier, or the bill's account
    QString to{};               // BUMENID: account paid into
    QString account{};          // BANKID (freight payment)
    // Read only for a transfer or freight payment without lines; other bills carry their amounts
    // in the lines. The text becomes a double when the bill is written.
    QString amount = QStringLiteral("0");        // DISCAMT
    QString writtenOff = QStringLiteral("0");    // SUMAMT (freight payment)
    QList<std::pair<QString, QString>> lines{};  // type, amount (expense, income)
    QString period{};           // empty: the current one
};

class CashBillFixture : public StockFixture
{
protected:
    static constexpr const char *Transfer = "STOREMOVEM";
    static constexpr const char *FreightPayment = "STOREYunFeiFKM";
    static constexpr const char *Expense = "STOREFYKZM";
    static constexpr const char *Income = "STOREQTSRM";

    void SetUp() override
    {
        StockFixture::SetUp();
        exec("INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('B2', 'B2', 'Bank'), ('B3', 'B3', 'Bank 3')");
        exec("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) VALUES ('Y2', 'Y2', 'Carrier 2')");
        // The expense and income types the bills' lines name.
        for (const char *table : {"OUTTYPE", "INTYPE"})
            exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) VALUES ('01', 'One', '0000'), ('02', 'Two', '0000'), "
                                "('0101', 'One-one', '01')")
                     .arg(QLatin1String(table))
                     .toUtf8());
    }

    // Writes the bill unposted and unchecked, so a test can also save one that posting must
    // refuse. The date is fixed at 12 March 2026 whatever period is given.
    QString cashBill(const CashBill &b)
    {
        const QString id = newBillId();
        const QString master = QString::fromLatin1(b.table);
        TransactionScope scope(*conn);
        // Such a bill has its whole content in the master row. An expense or income takes the
        // other branch even without lines, and its amount is then not stored.
        const bool single = b.lines.isEmpty() && (master == QLatin1String(Transfer) || master == QLatin1String(FreightPayment));
        if (single)
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, BUMENID, BANKID, DISCAMT, "
                                      "SUMAMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(master),
                       {id, id, conn->toDb(QDate(2026, 3, 12)), b.period.isEmpty() ? period() : b.period, b.from, b.to,
                        b.account, b.amount.toDouble(), b.writtenOff.toDouble()});
        else
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES (?, ?, ?, ?, ?)")
                           .arg(master),
                       {id, id, conn->toDb(QDate(2026, 3, 12)), b.period.isEmpty() ? period() : b.period, b.from});
        // Items are numbered from 1 behind the bill id, as X-1 and X-2. The detail table is the
        // master's name with its last letter replaced by D: STOREFYKZM gives STOREFYKZD.
        int n = 0;
        for (const auto &[type, amount] : b.lines)
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, QUANTITY) VALUES (?, ?, ?, ?)")
                           .arg(master.chopped(1) + QLatin1Char('D')),
                       {id + QStringLiteral("-%1").arg(++n), id, type, amount.toDouble()});
        scope.commit();
        return id;
    }

    // BEGINAMOUNT is 0: a balance is IN - OUT of the party's rows, in cents.
    qint64 balanceCents(const char *ledger, const char *partyColumn, const QString &party)
    {
        // A party without rows sums to null, which COALESCE turns into 0.
        const QVariant v = conn->scalar(QStringLiteral("SELECT ROUND(COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0), 4) FROM %1 "
                                                       "WHERE %2 = ?")
                                            .arg(QString::fromLatin1(ledger), QString::fromLatin1(partyColumn)),
                                        {party});
        const QString cents = Money::round(Decimal::fromVariant(v), 2).toString();
        const Decimal d = *Decimal::parse(cents);
        // The product may fall just beside a whole number, so it is rounded, not truncated:
        // -312.35 gives -31235.
        return qint64(std::llround(d.toDouble() * 100));
    }
    qint64 bank(const QString &account) { return balanceCents("BANKBILLFLOW", "BANKID", account); }
    qint64 carrier(const QString &id) { return balanceCents("YunShuDWBILLFLOW", "YunShuDWID", id); }

    // Holds the client, vendor and stock tables too, so that an entry landing in a wrong ledger
    // shows up in a comparison.
    static QStringList cashTables()
    {
        return {QStringLiteral("STOREMOVEM"), QStringLiteral("STOREYunFeiFKM"), QStringLiteral("STOREFYKZM"),
                QStringLiteral("STOREFYKZD"), QStringLiteral("STOREQTSRM"), QStringLiteral("STOREQTSRD"),
                QStringLiteral("BANKBILLFLOW"), QStringLiteral("YunShuDWBILLFLOW"), QStringLiteral("CLIENTBILLFLOW"),
                QStringLiteral("VENDORBILLFLOW"), QStringLiteral("DETAILBILLFLOW"), QStringLiteral("GOODSINIT")};
    }
};
