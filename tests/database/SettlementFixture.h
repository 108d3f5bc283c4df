/*
 * Writes receipts, payments and invoice registrations straight into their master and detail
 * tables, as saved bills that are not yet posted. A test fills a Settlement with its Allocations,
 * turns it into rows with settlement(), and posts the returned id itself. Nothing is validated on
 * the way, so bills that posting must refuse can be written too.
 */
#pragma once

// Receipts, payments and invoice registrations written as a user's saved
// bill, for the tests of what posting them does.
#include "StockTestFixture.h"

// The text must be a valid decimal number, because the parsed result is used without a check. Text
// keeps a figure such as 450.25 exact.
inline Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// For a trade bill this is its id with type 2 (delivery) or 1 (purchase receipt). For an opening
// balance it is the partner's own key with type -3 (client) or -2 (vendor).
struct Allocation
{
    QString bill;           // REBILLID
    int type = 2;           // REBILLTYPE
    Decimal amount;
};

// The lines of a receipt or payment have to add up to amount + waiver, those of an invoice to
// amount.
struct Settlement
{
    QString party = QStringLiteral("C1");
    int partyFlag = 0;
    int kind = 4;           // SFKTYPE; ignored on invoices
    Decimal amount;
    Decimal waiver;
    QString account = QStringLiteral("B1");   // none when empty
    QList<Allocation> lines;
};

class SettlementFixture : public StockFixture
{
protected:
    static constexpr const char *SalesReceipt = "STOREXSSKM";
    static constexpr const char *Payment = "STORECGFKM";
    static constexpr const char *SalesInvoice = "STOREXSFPM";
    static constexpr const char *PurchaseInvoice = "STORECGFPM";

    // A saved, unposted bill of `table` (a receipt, payment or invoice
    // master) with one line per allocation.
    QString settlement(const char *table, const Settlement &s)
    {
        const QString master = QString::fromLatin1(table);
        // Told by the ending of the table name: STOREXSFPM and STORECGFPM match, STOREXSSKM and
        // STORECGFKM do not.
        const bool invoice = master.endsWith(QLatin1String("FPM"));
        const QString id = newBillId();
        // Master, waiver and lines are committed together.
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDOR_CLIENT_ID, SFKTYPE, AMT, bankid) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(master),
                   {id, id, conn->toDb(QDate(2026, 3, 20)), period(), s.party, invoice ? QVariant() : QVariant(s.kind),
                    QVariant::fromValue(s.amount), s.account.isEmpty() ? QVariant() : QVariant(s.account)});
        // Invoices skip this, so a waiver or party flag set for one is ignored.
        if (!invoice)
            conn->exec(QStringLiteral("UPDATE %1 SET MianAMT = ?, %2 = ? WHERE BILLID = ?")
                           .arg(master, master == QLatin1String(SalesReceipt) ? QStringLiteral("ClientFlag")
                                                                              : QStringLiteral("VendorFlag")),
                       {QVariant::fromValue(s.waiver), s.partyFlag, id});
        int n = 0;
        // The detail table is the master's name with its last letter replaced: STOREXSSKM gives
        // STOREXSSKD. Items are numbered id-1, id-2 and so on.
        for (const Allocation &a : s.lines)
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, REBILLID, REBILLTYPE, REBILLCODE, AMT) "
                                      "VALUES (?, ?, ?, ?, ?, ?)")
                           .arg(master.chopped(1) + QLatin1Char('D')),
                       {id + QStringLiteral("-%1").arg(++n), id, a.bill, a.type, a.bill, QVariant::fromValue(a.amount)});
        scope.commit();
        return id;
    }

    // Rounded to ledger precision, so results compare exactly with dec() values.
    Decimal money(const char *sql, const QVariantList &values = {})
    {
        return Money::roundLedger(Decimal::fromVariant(scalar(sql, values)));
    }
};
