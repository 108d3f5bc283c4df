// Receipts, payments and invoice registrations settle the partners' bills:
// posting moves the related bills' settled and invoiced amounts and the
// money ledgers, cancel takes back exactly what posting did.
#include "SettlementFixture.h"

#include <random>

namespace {

// Each test saves its trade bills with tradeBill(), lets a settlement point at them, and then
// checks three places that have to agree: the amounts on the related bills, the partner's ledger
// and the bank ledger. The helpers below read one of these each.
class SettlementPostingTest : public SettlementFixture
{
protected:
    // The base set-up has to run first, since the statements after it use the database it
    // prepares. C2 is a second client whose bills C1 must not be able to settle.
    void SetUp() override
    {
        SettlementFixture::SetUp();
        startBooks({});
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', 'Other client')");
    }

    // A posted delivery (or purchase receipt) of one line priced without
    // tax, so its SUMAMT is the price.
    QString tradeBill(const char *table, const QString &party, double price)
    {
        StockBillOptions o;
        o.partner = party;
        return postNew(table, {{.qty = 1, .price = price, .taxRate = 0}}, o);
    }

    // Reads a delivery unless told otherwise; for a purchase receipt pass Receipt, or the id is
    // looked up in the wrong table.
    Decimal settled(const QString &bill, const char *table = Delivery)
    {
        return money(QStringLiteral("SELECT DISCAMT FROM %1 WHERE BILLID = ?").arg(QLatin1String(table)).toUtf8(), {bill});
    }
    Decimal invoiced(const QString &bill, const char *table = Delivery)
    {
        return money(QStringLiteral("SELECT FaPiaoAMT FROM %1 WHERE BILLID = ?").arg(QLatin1String(table)).toUtf8(), {bill});
    }
    // BEGINAMOUNT + what the ledger raised − what it settled.
    Decimal clientBalance(const QString &client)
    {
        // The opening balance is not a ledger row, so it is added here. A negative result means
        // the client has paid ahead.
        return money("SELECT BEGINAMOUNT FROM CLIENT WHERE CLIENTID = ?", {client})
               + money("SELECT COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0) FROM CLIENTBILLFLOW WHERE CLIENTID = ?", {client});
    }
    // The column name becomes part of the statement, so pass a fixed name. COALESCE gives zero
    // while the account has no rows.
    Decimal bankMoney(const char *column)
    {
        return money(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM BANKBILLFLOW WHERE BANKID = 'B1'")
                         .arg(QLatin1String(column))
                         .toUtf8());
    }

    // Settling changes more than the stock tables: an opening balance is marked as settled on the
    // client or vendor row, and posting flags the settlement's own master. A snapshot without
    // these six tables would miss a cancel that restores them incompletely.
    static QStringList settlementTables()
    {
        return allStockTables()
               + QStringList{QStringLiteral("CLIENT"), QStringLiteral("VENDOR"), QStringLiteral("STOREXSSKM"),
                             QStringLiteral("STORECGFKM"), QStringLiteral("STOREXSFPM"), QStringLiteral("STORECGFPM")};
    }
};

TEST_P(SettlementPostingTest, ReceiptWithWaiverSettlesDeliveriesAndOpeningAndCancelRestoresThem)
{
    exec("UPDATE CLIENT SET BEGINAMOUNT = 500 WHERE CLIENTID = 'C1'");
    const QString d1 = tradeBill(Delivery, QStringLiteral("C1"), 600);
    const QString d2 = tradeBill(Delivery, QStringLiteral("C1"), 300);
    const QString d3 = tradeBill(Delivery, QStringLiteral("C1"), 500);
    // Owed: 500 + 600 + 300 + 500 = 1900.
    EXPECT_EQ(clientBalance(QStringLiteral("C1")), dec("1900"));

    Settlement s;
    s.amount = dec("1800");
    s.waiver = dec("50.25");
    // 500 + 600 + 300 + 450.25 = 1850.25 = 1800 + 50.25. The first line is the opening balance,
    // named by the client's key and type -3. Delivery d3 is settled in part, which keeps 49.75
    // open.
    s.lines = {{QStringLiteral("C1"), -3, dec("500")}, {d1, 2, dec("600")}, {d2, 2, dec("300")}, {d3, 2, dec("450.25")}};
    const QString receipt = settlement(SalesReceipt, s);
    // Taken once the receipt is saved, so that cancelling must bring back exactly the unposted
    // receipt.
    const std::string before = snapshot(settlementTables());

    const TallyResult r = post(SalesReceipt, receipt);
    ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
    // The opening balance records its settled part on the client row, as a delivery does in
    // DISCAMT.
    EXPECT_EQ(money("SELECT SURAMT FROM CLIENT WHERE CLIENTID = 'C1'"), dec("500"));
    EXPECT_EQ(settled(d1), dec("600"));
    EXPECT_EQ(settled(d2), dec("300"));
    EXPECT_EQ(settled(d3), dec("450.25"));
    // 1900 − (1800 + 50.25) = 49.75, what d3 still has open.
    EXPECT_EQ(clientBalance(QStringLiteral("C1")), dec("49.75"));
    // The waiver lowers what the client owes but brings in no money, so the bank shows 1800 and
    // not 1850.25.
    EXPECT_EQ(bankMoney("INAMOUNT"), dec("1800"));
    EXPECT_EQ(scalar("SELECT FLAGPOST FROM STOREXSSKM WHERE BILLID = ?", {receipt}).toInt(), 1);
    // A settled delivery stays posted.
    EXPECT_EQ(cancel(Delivery, d3).flag, 0);
    // The month-end sees the receipt among the bills of the period.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VIEWBILL WHERE TABLENAME = 'STOREXSSKM'").toInt(), 1);

    // The receipt has to be cancelled before the delivery: only after this is d3 unsettled, and
    // the cancel that was refused above goes through.
    ASSERT_EQ(cancel(SalesReceipt, receipt).flag, 2);
    EXPECT_EQ(snapshot(settlementTables()), before);
    EXPECT_EQ(cancel(Delivery, d3).flag, 2);
}

TEST_P(SettlementPostingTest, PaymentSettlesPurchaseReceiptsAndOpeningPayable)
{
    exec("UPDATE VENDOR SET BEGINAMOUNT = 200 WHERE VENDORID = 'V1'");
    const QString r1 = tradeBill(Receipt, QStringLiteral("V1"), 1000);
    Settlement s;
    s.party = QStringLiteral("V1");
    s.kind = 1;
    s.amount = dec("900");
    s.waiver = dec("100");
    // 200 + 800 = 1000 = 900 paid + 100 waived. The purchase receipt keeps 200 of its 1000 open.
    s.lines = {{QStringLiteral("V1"), -2, dec("200")}, {r1, 1, dec("800")}};
    const QString payment = settlement(Payment, s);
    const TallyResult r = post(Payment, payment);
    ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
    EXPECT_EQ(settled(r1, Receipt), dec("800"));
    EXPECT_EQ(money("SELECT SURAMT FROM VENDOR WHERE VENDORID = 'V1'"), dec("200"));
    // The vendor's ledger falls by the full 1000, waiver included, while the bank pays out 900.
    EXPECT_EQ(money("SELECT SUM(OUTAMOUNT) FROM VENDORBILLFLOW WHERE BILLID = ?", {payment}), dec("1000"));
    EXPECT_EQ(bankMoney("OUTAMOUNT"), dec("900"));
    // Guards against the payment being written to the incoming side as well.
    EXPECT_EQ(bankMoney("INAMOUNT"), dec("0"));
}

TEST_P(SettlementPostingTest, AdvanceAndOffsetMoveTheBalanceOnlyOnce)
{
    const QString d1 = tradeBill(Delivery, QStringLiteral("C1"), 700);
    // Kind 5 is an advance. It names no bills, so it has no lines, and posting must leave d1
    // unsettled.
    Settlement advance;
    advance.kind = 5;
    advance.amount = dec("1000");
    const TallyResult a = post(SalesReceipt, settlement(SalesReceipt, advance));
    ASSERT_EQ(a.flag, 2) << a.reason.toStdString();
    // 700 owed, 1000 paid ahead.
    EXPECT_EQ(clientBalance(QStringLiteral("C1")), dec("-300"));
    EXPECT_EQ(settled(d1), dec("0"));

    // Kind 6 settles bills from earlier advances. It has no bank account, because the money
    // already came in with the advance. 680 from the advance and 20 waived settle the 700 of d1.
    Settlement offset;
    offset.kind = 6;
    offset.account.clear();
    offset.amount = dec("680");
    offset.waiver = dec("20");
    offset.lines = {{d1, 2, dec("700")}};
    const TallyResult o = post(SalesReceipt, settlement(SalesReceipt, offset));
    ASSERT_EQ(o.flag, 2) << o.reason.toStdString();
    EXPECT_EQ(settled(d1), dec("700"));
    // Only the waiver lowers the balance again; no money moved.
    EXPECT_EQ(clientBalance(QStringLiteral("C1")), dec("-320"));
    EXPECT_EQ(bankMoney("INAMOUNT"), dec("1000"));
}

TEST_P(SettlementPostingTest, RefusesWhatWouldSettleTheWrongBills)
{
    const QString mine = tradeBill(Delivery, QStringLiteral("C1"), 400);
    const QString other = tradeBill(Delivery, QStringLiteral("C2"), 400);
    const QString unposted = bill(Delivery, {{.qty = 1, .price = 400, .taxRate = 0}});
    // A vendor acting as client under the same key as a client.
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag, BEGINAMOUNT) VALUES ('C1', 'X', 'Same key', 1, 0)");
    // Gives the opening line below something real to settle: if posting ignored the party flag, it
    // would find these 100 and accept the bill.
    exec("UPDATE CLIENT SET BEGINAMOUNT = 100 WHERE CLIENTID = 'C1'");

    // Amount and line agree, so the sum check passes and a refusal must come from the one thing a
    // case changes.
    const auto withLine = [&](const Allocation &a) {
        Settlement s;
        s.amount = a.amount;
        s.lines = {a};
        return s;
    };
    Settlement unbalanced = withLine({mine, 2, dec("400")});
    unbalanced.amount = dec("399.99");
    Settlement noAccount = withLine({mine, 2, dec("400")});
    noAccount.account.clear();
    // The client C1 does own this delivery. Flag 1 turns the payer into the vendor with the same
    // key, so matching by key alone would wrongly settle the client's bill.
    Settlement sameKeyVendor = withLine({mine, 2, dec("400")});
    sameKeyVendor.partyFlag = 1;
    Settlement sameKeyOpening = withLine({QStringLiteral("C1"), -3, dec("100")});
    sameKeyOpening.partyFlag = 1;
    Settlement advanceWaiver;
    advanceWaiver.kind = 5;
    advanceWaiver.amount = dec("100");
    advanceWaiver.waiver = dec("1");
    // Kind 1 is what the payment test uses; a receipt has to turn it down although its lines are
    // right.
    Settlement badKind = withLine({mine, 2, dec("400")});
    badKind.kind = 1;
    Settlement noParty = withLine({mine, 2, dec("400")});
    noParty.party.clear();

    // Only the start is compared, because the rest of several texts holds generated bill ids. The
    // "purchase receipt" case gives a delivery's id with type 1, so it is refused only if the type
    // decides where the bill is looked up.
    const struct
    {
        const char *name;
        Settlement bill;
        const char *reason;     // start of the refusal
    } cases[] = {
        {"sum differs by a cent", unbalanced, "收款金额和收款明细项总金额不相等。"},
        {"another client's delivery", withLine({other, 2, dec("400")}), "单据"},
        {"an unposted delivery", withLine({unposted, 2, dec("400")}), "单据"},
        {"a purchase receipt", withLine({mine, 1, dec("400")}), "单据"},
        {"no account", noAccount, "收款来源不能为空"},
        {"same key, vendor's bill list", sameKeyVendor, "单据"},
        {"same key, client's opening", sameKeyOpening, "单据"},
        {"advance with a waiver", advanceWaiver, "预收帐款和预付帐款不能有免收金额"},
        {"payment kind on a receipt", badKind, "收款类型不正确"},
        {"no client", noParty, "客户不能为空"},
    };
    // Taken before the first case is saved. Each case deletes its own rows again, so an equal
    // snapshot at the end shows that none of the refused posts changed a bill, a partner or a
    // ledger.
    const std::string before = snapshot(settlementTables());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = settlement(SalesReceipt, c.bill);
        const TallyResult r = post(SalesReceipt, id);
        EXPECT_EQ(r.flag, 0);
        EXPECT_TRUE(r.reason.startsWith(QString::fromUtf8(c.reason))) << r.reason.toStdString();
        // Lines go before their master, and both go before the next case so that no case sees the
        // bill of an earlier one.
        exec("DELETE FROM STOREXSSKD WHERE BILLID = ?", {id});
        exec("DELETE FROM STOREXSSKM WHERE BILLID = ?", {id});
    }
    EXPECT_EQ(snapshot(settlementTables()), before);
}

TEST_P(SettlementPostingTest, InvoiceMarksCoveredBillsAndCancelTakesItBack)
{
    const QString d1 = tradeBill(Delivery, QStringLiteral("C1"), 1000);
    const QString d2 = tradeBill(Delivery, QStringLiteral("C1"), 500);
    Settlement s;
    s.amount = dec("1170");
    // 1000 + 170 = 1170. The first delivery is invoiced in full, the second for 170 of its 500.
    s.lines = {{d1, 2, dec("1000")}, {d2, 2, dec("170")}};
    const QString invoice = settlement(SalesInvoice, s);
    const std::string before = snapshot(settlementTables());
    ASSERT_EQ(post(SalesInvoice, invoice).flag, 2);
    EXPECT_EQ(invoiced(d1), dec("1000"));
    EXPECT_EQ(invoiced(d2), dec("170"));
    // Neither delivery has been paid, so the status follows the invoiced amount alone: 1 when it
    // reaches the whole bill, 0 while a part is missing.
    EXPECT_EQ(scalar("SELECT STATUS FROM STOREXSCKM WHERE BILLID = ?", {d1}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT STATUS FROM STOREXSCKM WHERE BILLID = ?", {d2}).toInt(), 0);
    // Invoicing moves no money.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE BILLID = ?", {invoice}).toInt(), 0);
    // A partly invoiced delivery is held just as a fully invoiced one would be.
    EXPECT_EQ(cancel(Delivery, d2).flag, 0);
    ASSERT_EQ(cancel(SalesInvoice, invoice).flag, 2);
    EXPECT_EQ(snapshot(settlementTables()), before);

    // A purchase invoice one cent off its lines is refused.
    const QString r1 = tradeBill(Receipt, QStringLiteral("V1"), 300);
    Settlement p;
    p.party = QStringLiteral("V1");
    // 300.01 against lines of 300: a difference of one cent is enough, with no tolerance for
    // rounding.
    p.amount = dec("300.01");
    p.lines = {{r1, 1, dec("300")}};
    const TallyResult r = post(PurchaseInvoice, settlement(PurchaseInvoice, p));
    EXPECT_EQ(r.flag, 0);
    EXPECT_EQ(r.reason, QStringLiteral("发票金额和发票明细项总金额不相等。"));
}

// Random deliveries, receipts of every kind, invoices and cancels: after
// every step each delivery's settled and invoiced amounts are what the
// posted bills put on it, and each client's ledger balance is its open
// bills less its unused advances.
TEST_P(SettlementPostingTest, BalancesAndOpenAmountsAgreeAtEveryStep)
{
    // The fixed seed makes a failing step repeat. The engine's sequence is laid down by the C++
    // standard, and pick() takes a plain remainder because the library's distributions may differ
    // between implementations.
    std::mt19937 random(20260312);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // A cent is 10000 units. With maxYuan = 900 the draw runs from 1 to 90000 cents, that is 0.01
    // to 900.00, so the amount cannot be zero.
    auto cents = [&](int maxYuan) { return Decimal::fromUnits(qint64(1 + pick(maxYuan * 100)) * 10000); };
    const QStringList clients{QStringLiteral("C1"), QStringLiteral("C2")};
    // C2 alone has an opening balance, so the run covers clients with and without one.
    exec("UPDATE CLIENT SET BEGINAMOUNT = 250.5 WHERE CLIENTID = 'C2'");

    // The model, kept apart from the database.
    struct Delivery_
    {
        QString id;
        QString client;
        Decimal billed, settled, invoiced;
    };
    // A posted settlement with what is needed to undo it in the model. Invoices are stored with
    // kind 0, which keeps them out of the balance sums below.
    struct Posted
    {
        const char *table;
        QString id;
        QString client;
        int kind;
        Decimal amount, waiver;
        QList<Allocation> lines;
    };
    QList<Delivery_> deliveries;
    QList<Posted> posted;
    // The settled part of each client's opening balance; a client without an entry counts as zero.
    QHash<QString, Decimal> openingSettled;

    // The fatal assertions in here leave this lambda and not the test, so the loop goes on to its
    // next step after a failure.
    auto check = [&](int step) {
        SCOPED_TRACE(step);
        for (const Delivery_ &d : deliveries) {
            ASSERT_EQ(settled(d.id), d.settled) << d.id.toStdString();
            ASSERT_EQ(invoiced(d.id), d.invoiced) << d.id.toStdString();
        }
        for (const QString &c : clients) {
            // Worked with the figures of the advance test: 700 billed and fully settled leaves 0,
            // the advance takes off 1000 and the offset gives back 680, so -320. The offset's
            // waiver needs no term, because it already lowers the open bill. Normal receipts (kind
            // 4) are left out for the same reason.
            Decimal open = money("SELECT BEGINAMOUNT FROM CLIENT WHERE CLIENTID = ?", {c}) - openingSettled.value(c);
            ASSERT_EQ(money("SELECT SURAMT FROM CLIENT WHERE CLIENTID = ?", {c}), openingSettled.value(c));
            for (const Delivery_ &d : deliveries)
                if (d.client == c)
                    open += d.billed - d.settled;
            for (const Posted &p : posted)
                if (p.client == c && p.kind == 5)
                    open -= p.amount;
                else if (p.client == c && p.kind == 6)
                    open += p.amount;
            ASSERT_EQ(clientBalance(c), open) << c.toStdString();
        }
    };

    for (int step = 0; step < 60; ++step) {
        // Out of ten: 0 to 2 make a delivery, 3 a normal receipt, 4 an advance, 5 an offset, 6 an
        // invoice, and 7 to 9 cancel something posted.
        const int action = pick(10);
        const QString client = clients[pick(2)];
        // The first step makes a delivery whatever was drawn, since the other actions need bills
        // to work on.
        if (action < 3 || deliveries.isEmpty()) {
            const Decimal price = cents(900);
            const QString id = tradeBill(Delivery, client, price.toDouble());
            deliveries.append({id, client, price, {}, {}});
        } else if (action < 7) {
            // A receipt (normal, advance or offset) or an invoice over a few
            // open bills of the client, each line up to what is open.
            const bool invoice = action == 6;
            const int kind = invoice ? 0 : (action == 3 ? 4 : action == 4 ? 5 : action == 5 ? 6 : 4);
            Settlement s;
            s.party = client;
            s.kind = kind;
            if (kind == 6)
                s.account.clear();
            Decimal total;
            if (kind != 5) {
                // What is still open of the opening balance. A receipt that takes it takes all of
                // it, and an invoice does not cover it.
                const Decimal opening = money("SELECT BEGINAMOUNT FROM CLIENT WHERE CLIENTID = ?", {client})
                                        - openingSettled.value(client);
                // The draw comes last, so it happens only when there is something to settle.
                // Changing the order of these conditions changes the random sequence and with it
                // each later step.
                if (!invoice && !opening.isZero() && pick(2) == 0) {
                    s.lines.append({client, -3, opening});
                    total += opening;
                }
                for (const Delivery_ &d : deliveries) {
                    // Paying and invoicing use up a delivery separately: one that is fully paid
                    // can still be invoiced in full.
                    const Decimal left = d.billed - (invoice ? d.invoiced : d.settled);
                    if (d.client != client || left.isZero() || pick(2) == 0)
                        continue;
                    // Half is cut down to a whole cent: 5.01 is 5010000 units, half is 2505000,
                    // and this becomes 2500000, or 2.50. When one cent is left the half becomes
                    // zero and the delivery is skipped.
                    const Decimal part = pick(2) == 0 ? left : Decimal::fromUnits(left.units() / 2 / 10000 * 10000);
                    if (part.isZero())
                        continue;
                    s.lines.append({d.id, 2, part});
                    total += part;
                }
                // Nothing was saved or posted in this step, so there is nothing new to check.
                if (s.lines.isEmpty())
                    continue;
                // A waiver of 0.00 to 0.99 is drawn only when the lines reach 1.00 (1000000
                // units), so the amount below stays positive. Lines of 1.00 with 0.99 waived still
                // leave 0.01.
                s.waiver = invoice || total.units() < 1000000 ? Decimal() : Decimal::fromUnits(pick(100) * 10000);
                s.amount = total - s.waiver;
            } else {
                s.amount = cents(500);
            }
            const char *table = invoice ? SalesInvoice : SalesReceipt;
            const QString id = settlement(table, s);
            const TallyResult r = post(table, id);
            if (kind == 6) {
                // An offset uses only what the client's advances still hold.
                Decimal held;
                // Advances less offsets, leaving waivers out because they do not draw on an
                // advance. With 300 paid ahead and 200 already used, 100 is held: an offset of
                // 100.00 passes and one of 100.01 is refused.
                for (const Posted &p : posted)
                    if (p.client == client && (p.kind == 5 || p.kind == 6))
                        held += p.kind == 5 ? p.amount : -p.amount;
                if (s.amount > held) {
                    ASSERT_EQ(r.flag, 0) << step;
                    ASSERT_TRUE(r.reason.contains(QStringLiteral("预收帐款余额只有"))) << r.reason.toStdString();
                    // The refused offset is removed from the database and was not added to the
                    // model, so both stay in step.
                    exec("DELETE FROM STOREXSSKD WHERE BILLID = ?", {id});
                    exec("DELETE FROM STOREXSSKM WHERE BILLID = ?", {id});
                    check(step);
                    continue;
                }
            }
            ASSERT_EQ(r.flag, 2) << step << " " << r.reason.toStdString();
            // The model follows only after a successful post. An advance has no lines and shows up
            // in the balance through the posted list alone.
            for (const Allocation &a : s.lines) {
                if (a.type == -3) {
                    openingSettled[client] += a.amount;
                    continue;
                }
                for (Delivery_ &d : deliveries)
                    if (d.id == a.bill)
                        (invoice ? d.invoiced : d.settled) += a.amount;
            }
            posted.append({table, id, client, kind, s.amount, s.waiver, s.lines});
        } else if (!posted.isEmpty()) {
            const int at = pick(int(posted.size()));
            // A copy, because the entry is removed from the list further down while its lines are
            // still needed.
            const Posted p = posted.at(at);
            const TallyResult r = cancel(p.table, p.id);
            // The advance being cancelled is still in the list, so its own amount is part of what
            // is held. With advances of 300 and 200 and offsets of 250, 250 is held: cancelling
            // the 300 must be refused, cancelling the 200 is allowed.
            if (p.kind == 5) {
                // An advance its client's offsets have used stays.
                Decimal held;
                for (const Posted &q : posted)
                    if (q.client == p.client && (q.kind == 5 || q.kind == 6))
                        held += q.kind == 5 ? q.amount : -q.amount;
                if (held < p.amount) {
                    ASSERT_EQ(r.flag, 0) << step;
                    // Only the end of the text is compared, since it names whichever offset used
                    // the advance.
                    ASSERT_TRUE(r.reason.contains(QStringLiteral("冲销，不能取消记帐"))) << r.reason.toStdString();
                    check(step);
                    continue;
                }
            }
            posted.removeAt(at);
            ASSERT_EQ(r.flag, 2) << step << " " << r.reason.toStdString();
            // Compares the table names by content, not by pointer.
            const bool invoice = QLatin1String(p.table) == QLatin1String(SalesInvoice);
            // The exact reverse of the bookkeeping after a post: the same lines, subtracted from
            // the same fields.
            for (const Allocation &a : p.lines) {
                if (a.type == -3) {
                    openingSettled[p.client] -= a.amount;
                    continue;
                }
                for (Delivery_ &d : deliveries)
                    if (d.id == a.bill)
                        (invoice ? d.invoiced : d.settled) -= a.amount;
            }
        }
        // Also runs when a cancel was drawn with nothing posted, which leaves both sides
        // unchanged.
        check(step);
    }
}

NORVIK_ENGINE_TESTS(SettlementPostingTest);

} // namespace
