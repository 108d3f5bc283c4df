// The guards every bill kind passes before posting and cancel posting:
// related bills locked and bounded, advances, returns settled, and the
// partner ledgers equal to their open items after each test.
#include "SettlementFixture.h"

#include <barrier>
#include <chrono>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>

namespace {

// Runs one of the two posting procedures on the connection it is given and returns the flag and
// the reason. The racing tests call it instead of post and cancel because each thread must work on
// its own connection. The tests read a flag of 2 as done and 0 as refused.
TallyResult callTally(SqlConnection &c, const char *procedure, const char *table, const QString &billId)
{
    // The two procedures name their output flag differently: STORE_Tally answers in @flagreturn00,
    // the cancelling one in @flagreturn. The same name has to be used to declare the parameter and
    // to read it back, so it is chosen once here.
    const bool post = QLatin1String(procedure) == QLatin1String("STORE_Tally");
    const QString flag = post ? QStringLiteral("@flagreturn00") : QStringLiteral("@flagreturn");
    StoredProc p(&c, QString::fromLatin1(procedure));
    p.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, billId);
    p.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30, QString::fromLatin1(table));
    p.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
    p.addParam(flag, ParamDirection::Output, QMetaType::Int);
    p.execProc();
    return {p.paramByName(flag)->value.toInt(), p.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString()};
}

// One row of a table of refusals: a label for the trace, the master table, the id of a saved bill
// and the exact reason expected. The two pointers are not owned, so they must outlive the row, as
// string literals do.
struct Refusal
{
    const char *name;
    const char *table;
    QString bill;
    QString reason;
};

// The tests share one way of working: save bills, post or cancel them, then compare flag, reason
// and stored amounts. TearDown adds the partner ledger check, so a test that leaves a ledger and
// its open items apart fails even if its own expectations held.
class PostingGuardsTest : public SettlementFixture
{
protected:
    void SetUp() override
    {
        SettlementFixture::SetUp();
        // The date test depends on the period these books start in, 202603: an earlier date is
        // refused, and the last day accepted is 2027-03-31.
        startBooks({{.unitQty = 100, .qty = 100, .price = 10}});
    }

    void TearDown() override
    {
        // A fatal failure leaves the test half done, and the ledger check would only add noise to
        // it; failed EXPECTs do not skip the check. It has to run before the base class tears
        // down, while the connection is still there to query.
        if (conn && !HasFatalFailure())
            expectLedgersMatchOpenItems();
        SettlementFixture::TearDown();
    }

    // A posted delivery, receipt or return of one line priced without tax:
    // its SUMAMT is the price.
    QString tradeBill(const char *table, double price, const QString &party = {})
    {
        // An empty party leaves the partner to the fixture. The tests then settle deliveries and
        // sales returns under C1, and receipts and purchase returns under V1, so those defaults
        // have to match.
        StockBillOptions o;
        o.partner = party;
        return postNew(table, {{.unitQty = 1, .qty = 1, .price = price, .taxRate = 0}}, o);
    }

    // Builds a settlement whose amount agrees with its lines. Kinds 4 and 1 are the ordinary
    // receipt and payment, 5 and 2 the advances, 6 and 3 the offsets against them, customer side
    // first in each pair.
    Settlement paying(const QList<Allocation> &lines, const QString &party = QStringLiteral("C1"), int kind = 4)
    {
        Settlement s;
        s.party = party;
        s.kind = kind;
        s.lines = lines;
        if (kind == 3 || kind == 6)   // an offset moves no money
            s.account.clear();
        // Lines are summed with their signs, so 1000 on a delivery and -300 on a return give an
        // amount of 700. Tests with a write-off replace this sum afterwards.
        for (const Allocation &a : lines)
            s.amount += a.amount;
        return s;
    }

    // Table and column names cannot be bound as parameters, so they are spliced into the statement
    // and only the bill id is bound. Pass literals for the names.
    Decimal column(const char *table, const char *name, const QString &bill)
    {
        return money(QStringLiteral("SELECT %1 FROM %2 WHERE BILLID = ?").arg(QLatin1String(name), QLatin1String(table)).toUtf8(),
                     {bill});
    }
    int flagPost(const char *table, const QString &bill)
    {
        return scalar(QStringLiteral("SELECT FLAGPOST FROM %1 WHERE BILLID = ?").arg(QLatin1String(table)).toUtf8(), {bill})
            .toInt();
    }

    // Each partner's ledger balance equals what its open items add up to:
    // the opening balance not yet settled, its posted bills less what was
    // settled on them, its returns' credit not yet settled, and the
    // advances its offsets have not used.
    void expectLedgersMatchOpenItems()
    {
        // Describes one side of the trade, so that customers and vendors go through the same sums.
        // The last two numbers are the SFKTYPE values of an advance and of the offset that uses
        // it.
        struct Side
        {
            const char *partners, *key, *ledger, *bills, *returns, *money;
            int advance, offset;
        };
        // The key column has the same name in the partner, ledger, bill and return tables, which
        // lets one string serve them all. The money table differs: it holds the partner in
        // VENDOR_CLIENT_ID.
        const Side sides[] = {{"CLIENT", "CLIENTID", "CLIENTBILLFLOW", "STOREXSCKM", "STOREXSTHM", "STOREXSSKM", 5, 6},
                              {"VENDOR", "VENDORID", "VENDORBILLFLOW", "STORECGRKM", "STORECGTHM", "STORECGFKM", 2, 3}};
        for (const Side &s : sides) {
            // The ids are collected first, so the sums below run on this connection after the
            // partner list has been read to its end.
            QSqlQuery partners = conn->exec(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(s.key), QLatin1String(s.partners)));
            QStringList ids;
            while (partners.next())
                ids << partners.value(0).toString();
            for (const QString &id : ids) {
                // Binds the partner id to the one placeholder of the statement, so each statement
                // passed here must contain exactly one question mark.
                const auto sum = [&](const QString &sql) { return money(sql.toUtf8(), {id}); };
                // The ledger side is the opening balance plus what came in less what went out.
                // With a delivery of 1000 and a receipt of 400 on it, the net movement has to be
                // 600, the same as the 1000 - 400 still open on the bill.
                const Decimal ledger =
                    sum(QStringLiteral("SELECT COALESCE(BEGINAMOUNT, 0) FROM %1 WHERE %2 = ?").arg(QLatin1String(s.partners), QLatin1String(s.key)))
                    + sum(QStringLiteral("SELECT COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0) FROM %1 WHERE %2 = ?")
                              .arg(QLatin1String(s.ledger), QLatin1String(s.key)));
                // Filled in once for the bills and once for the returns. DISCAMT may be null on a
                // bill not yet settled, and unposted bills are left out because they must not have
                // touched the ledger.
                const QString open = QStringLiteral("SELECT COALESCE(SUM(SUMAMT - COALESCE(DISCAMT, 0)), 0) FROM %1 "
                                                    "WHERE FLAGPOST = 1 AND %2 = ?");
                // Returns and unused advances are credits, so they are subtracted. A delivery of
                // 500 and an advance of 200 leave 500 - 200 = 300; offsetting the 200 leaves (500
                // - 200) - (200 - 200) = 300. An offset must therefore leave the ledger balance
                // unchanged.
                const Decimal items =
                    sum(QStringLiteral("SELECT COALESCE(BEGINAMOUNT, 0) - COALESCE(SURAMT, 0) FROM %1 WHERE %2 = ?")
                            .arg(QLatin1String(s.partners), QLatin1String(s.key)))
                    + sum(open.arg(QLatin1String(s.bills), QLatin1String(s.key)))
                    - sum(open.arg(QLatin1String(s.returns), QLatin1String(s.key)))
                    - sum(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN SFKTYPE = %1 THEN AMT ELSE -AMT END), 0) FROM %2 "
                                         "WHERE FLAGPOST = 1 AND SFKTYPE IN (%1, %3) AND VENDOR_CLIENT_ID = ?")
                              .arg(s.advance)
                              .arg(QLatin1String(s.money))
                              .arg(s.offset));
                EXPECT_EQ(ledger, items) << s.partners << " " << id.toStdString();
            }
        }
    }

    // A saved bill of any kind from its master's and lines' values.
    QString anyBill(const char *table, QVariantMap master, const QList<QVariantMap> &lines = {},
                    const char *lineTable = nullptr)
    {
        // BILLID and YYYYMM are set here whatever the caller passed, while CODE and BILLDATE are
        // filled in only when absent. The default date lies in the first open period, so a refusal
        // in the other tests is not about the date.
        const QString id = newBillId();
        master.insert(QStringLiteral("BILLID"), id);
        if (!master.contains(QStringLiteral("CODE")))
            master.insert(QStringLiteral("CODE"), id);
        if (!master.contains(QStringLiteral("BILLDATE")))
            master.insert(QStringLiteral("BILLDATE"), QDate(2026, 3, 10));
        master.insert(QStringLiteral("YYYYMM"), period());
        // Master and lines are committed together, so another connection cannot see the master
        // without its lines.
        TransactionScope scope(*conn);
        insert(QString::fromLatin1(table), master);
        int n = 0;
        // Iterates over copies, so the caller's maps stay as they were. ITEMNO is the bill id with
        // a running number, such as id-1 and id-2, which keeps equal lines apart.
        for (QVariantMap line : lines) {
            line.insert(QStringLiteral("ITEMNO"), id + QStringLiteral("-%1").arg(++n));
            line.insert(QStringLiteral("BILLID"), id);
            // Without a lineTable the name is derived by replacing the last letter of the master
            // table with D: STORECKDBM gives STORECKDBD. Pass lineTable for a master whose lines
            // are kept under a name that does not follow this.
            insert(lineTable ? QString::fromLatin1(lineTable) : QString::fromLatin1(table).chopped(1) + QLatin1Char('D'), line);
        }
        scope.commit();
        return id;
    }
    // The column list and the bound values match because a QVariantMap is sorted by key, and
    // keys() returns the same order as the iteration that collects the values.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList marks;
        QVariantList bound;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            marks << QStringLiteral("?");
            // Dates are converted to the form the engine stores; anything else is bound as it is.
            // A date given as text therefore reaches the database unchanged, which the test of
            // 2026-02-30 relies on.
            bound << (it.value().metaType().id() == QMetaType::QDate ? conn->toDb(it.value()) : it.value());
        }
        conn->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(QLatin1Char(',')),
                                                                         marks.join(QLatin1Char(','))),
                   bound);
    }
    // PRICETYPE 1 prices the line by weight, so goodsLine(10, 0) has pieces but no amount. Tests
    // that want pricing per piece set PRICETYPE to 0 on the result.
    static QVariantMap goodsLine(double units, double tonnes, const char *goods = "G1", const char *store = "S1")
    {
        return {{QStringLiteral("GOODSID"), QString::fromLatin1(goods)}, {QStringLiteral("STOREID"), QString::fromLatin1(store)},
                {QStringLiteral("UNITQTY"), units}, {QStringLiteral("QUANTITY"), tonnes}, {QStringLiteral("PRICETYPE"), 1},
                {QStringLiteral("UNITPRICE"), 100}, {QStringLiteral("DISC"), 100}, {QStringLiteral("TAXRATE"), 0}};
    }

    // The tables a refused posting must leave as they were.
    static QStringList booksTables()
    {
        // The two bill tables are listed beside the ledgers because settling writes into the bill
        // that is settled. A refused receipt that still raised DISCAMT would show up there.
        return {QStringLiteral("DETAILBILLFLOW"), QStringLiteral("GOODSINIT"), QStringLiteral("CLIENTBILLFLOW"),
                QStringLiteral("VENDORBILLFLOW"), QStringLiteral("YunShuDWBILLFLOW"), QStringLiteral("BANKBILLFLOW"),
                QStringLiteral("STOREXSCKM"), QStringLiteral("STORECGRKM")};
    }

    // Each bill refused with its reason, and the books as they were.
    template <size_t N>
    void expectRefused(const Refusal (&cases)[N])
    {
        // The bills of the cases were saved when the caller's array was built, so they are already
        // part of this snapshot. It is compared once after the loop: a difference means some case
        // changed the books, but does not say which.
        const std::string before = snapshot(booksTables());
        for (const Refusal &c : cases) {
            SCOPED_TRACE(c.name);
            const TallyResult r = post(c.table, c.bill);
            EXPECT_EQ(r.flag, 0);
            EXPECT_EQ(r.reason, c.reason);
        }
        EXPECT_EQ(snapshot(booksTables()), before);
    }

    // Two workstations, each on its own connection and thread, run one
    // call per round at the same moment; the answers of both, per round.
    using Call = std::function<TallyResult(SqlConnection &, int round)>;
    // Both calls get the round number and pick their own bill by it, so the caller has to prepare
    // one bill per round and side beforehand. The calls run off the test's thread and must use the
    // connection passed in, not conn.
    std::vector<std::pair<TallyResult, TallyResult>> race(int rounds, const Call &first, const Call &second)
    {
        // The flags start at -1, which is neither refused nor done, so a round whose call threw
        // cannot pass for an answer. The vector has its full size before the threads start and is
        // not resized while they write.
        std::vector<std::pair<TallyResult, TallyResult>> answers(size_t(rounds), {{-1, {}}, {-1, {}}});
        // Both threads have to arrive in each round. One that dropped out early would leave the
        // other waiting for good, which is why failures below are recorded and the loop goes on.
        std::barrier start(2);
        // Guards the list of errors, which both threads append to. The answers need no lock, since
        // each thread writes only its own half of a pair.
        std::mutex lock;
        QStringList errors;
        auto workstation = [&](const Call &call, bool isFirst) {
            // The connection is created inside the thread because Qt allows a database connection
            // to be used only from the thread that made it.
            std::optional<SqlConnection> own;
            try {
                own.emplace(db->params());
                own->setProcedureHost(&registry);
                own->open();
            } catch (const std::exception &e) {
                std::lock_guard guard(lock);
                errors << QString::fromUtf8(e.what());
            }
            for (int r = 0; r < rounds; ++r) {
                start.arrive_and_wait();
                // A thread without a connection has nothing to call, but it has already met the
                // barrier and comes back to it in the next round.
                if (!own)
                    continue;
                try {
                    const TallyResult answer = call(*own, r);
                    (isFirst ? answers[size_t(r)].first : answers[size_t(r)].second) = answer;
                } catch (const std::exception &e) {
                    std::lock_guard guard(lock);
                    errors << QString::fromUtf8(e.what());
                }
            }
        };
        std::thread a(workstation, first, true);
        std::thread b(workstation, second, false);
        a.join();
        b.join();
        // Read after both joins, so no lock is needed. Any exception fails the test here, with the
        // text of all of them.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        return answers;
    }
};

// Cancelling a delivery while another workstation posts a bill that
// settles or invoices it: never both.
TEST_P(PostingGuardsTest, CancelAndSettlementOfOneDeliveryNeverBothSucceed)
{
    constexpr int Rounds = 50;
    // A receipt and an invoice leave their mark in different columns of the delivery, DISCAMT and
    // FaPiaoAMT, so the cancellation has to look at both.
    for (const char *settling : {SalesReceipt, SalesInvoice}) {
        SCOPED_TRACE(settling);
        QStringList deliveries, settlements;
        // All bills are saved before the race, leaving each thread a single procedure call per
        // round. That keeps the two calls close together in time.
        for (int r = 0; r < Rounds; ++r) {
            deliveries << tradeBill(Delivery, 100);
            // Line type 2 refers to a delivery. The settlement is saved but not posted; posting it
            // is the second thread's part of the race.
            settlements << settlement(settling, paying({{deliveries.last(), 2, dec("100")}}));
        }
        const auto answers = race(
            Rounds, [&](SqlConnection &c, int r) { return callTally(c, "STORE_Tally_DEL", Delivery, deliveries[r]); },
            [&](SqlConnection &c, int r) { return callTally(c, "STORE_Tally", settling, settlements[r]); });
        int cancelled = 0, settled = 0;
        for (int r = 0; r < Rounds; ++r) {
            const auto &[cancel, post] = answers[size_t(r)];
            // Together the two checks demand exactly one winner: this one forbids both succeeding,
            // the next forbids both being refused, as two calls blocking each other would be.
            EXPECT_FALSE(cancel.flag == 2 && post.flag == 2) << "round " << r;
            EXPECT_TRUE(cancel.flag == 2 || post.flag == 2) << "round " << r << ": " << cancel.reason.toStdString() << " / "
                                                           << post.reason.toStdString();
            cancelled += cancel.flag == 2;
            settled += post.flag == 2;
            // The delivery's state agrees with the winner.
            const bool isInvoice = QLatin1String(settling) == QLatin1String(SalesInvoice);
            // A cancelled delivery goes back to FLAGPOST 0. If the settlement won, the delivery
            // must still be posted and carry the whole 100; if not, the amount must be 0.
            EXPECT_EQ(flagPost(Delivery, deliveries[r]), cancel.flag == 2 ? 0 : 1);
            EXPECT_EQ(column(Delivery, isInvoice ? "FaPiaoAMT" : "DISCAMT", deliveries[r]),
                      post.flag == 2 ? dec("100") : dec("0"));
            if (cancel.flag != 2) {
                // A cancellation that lost must name the bill standing in its way, so the user
                // knows what to cancel first.
                EXPECT_TRUE(cancel.reason.contains(settlements[r])) << cancel.reason.toStdString();
            }
        }
        // How the 50 rounds split between the two sides depends on timing, so only their sum is
        // checked.
        EXPECT_EQ(cancelled + settled, Rounds);
    }
}

// One open amount is settled once: a second receipt, concurrent or not,
// finds nothing open; no line takes more than is open.
TEST_P(PostingGuardsTest, NoBillIsSettledOrInvoicedBeyondWhatIsOpen)
{
    const QString d = tradeBill(Delivery, 1000);
    // Both receipts are saved while the full 1000 is open. Saving reserves nothing, so the bound
    // has to be applied again at posting.
    const QString first = settlement(SalesReceipt, paying({{d, 2, dec("1000")}}));
    const QString second = settlement(SalesReceipt, paying({{d, 2, dec("1000")}}));
    ASSERT_EQ(post(SalesReceipt, first).flag, 2);
    const TallyResult again = post(SalesReceipt, second);
    EXPECT_EQ(again.flag, 0);
    EXPECT_EQ(again.reason, QStringLiteral("单据%1的未收金额只有0.00，本次收款1000.00超过了未收金额，不能记帐").arg(d));
    // The refused receipt must not have added to the bill: 1000, not 2000.
    EXPECT_EQ(column(Delivery, "DISCAMT", d), dec("1000"));

    const QString small = tradeBill(Delivery, 500);
    const TallyResult over = post(SalesReceipt, settlement(SalesReceipt, paying({{small, 2, dec("800")}})));
    EXPECT_EQ(over.flag, 0);
    EXPECT_EQ(over.reason, QStringLiteral("单据%1的未收金额只有500.00，本次收款800.00超过了未收金额，不能记帐").arg(small));
    // Two lines on one bill count together.
    const TallyResult twice =
        post(SalesReceipt, settlement(SalesReceipt, paying({{small, 2, dec("300")}, {small, 2, dec("300")}})));
    // Each line of 300 fits the 500 still open, but their sum of 600 does not, and the reason
    // quotes the sum. Checking line by line would let this through.
    EXPECT_EQ(twice.flag, 0);
    EXPECT_TRUE(twice.reason.contains(QStringLiteral("600.00"))) << twice.reason.toStdString();
    // The opening balance is bounded the same way.
    exec("UPDATE CLIENT SET BEGINAMOUNT = 50 WHERE CLIENTID = 'C1'");
    // Line type -3 settles the opening balance and carries the client's id in place of a bill id.
    // Here 60 is asked of the 50 that is open.
    const TallyResult opening = post(SalesReceipt, settlement(SalesReceipt, paying({{QStringLiteral("C1"), -3, dec("60")}})));
    EXPECT_EQ(opening.flag, 0);
    EXPECT_TRUE(opening.reason.contains(QStringLiteral("50.00"))) << opening.reason.toStdString();
    exec("UPDATE CLIENT SET BEGINAMOUNT = 0 WHERE CLIENTID = 'C1'");

    // An invoice beyond the amount is refused; one that reaches it marks
    // the bill fully invoiced.
    const QString invoiced = tradeBill(Delivery, 1000);
    const TallyResult beyond = post(SalesInvoice, settlement(SalesInvoice, paying({{invoiced, 2, dec("1500")}})));
    EXPECT_EQ(beyond.flag, 0);
    EXPECT_EQ(beyond.reason, QStringLiteral("单据%1的未开票金额只有1000.00，本次开票1500.00超过了未开票金额，不能记帐").arg(invoiced));
    ASSERT_EQ(post(SalesInvoice, settlement(SalesInvoice, paying({{invoiced, 2, dec("600")}}))).flag, 2);
    // 600 of 1000 leaves STATUS at 0; the further 400 brings the invoiced sum to 1000 and sets it
    // to 1.
    EXPECT_EQ(scalar("SELECT STATUS FROM STOREXSCKM WHERE BILLID = ?", {invoiced}).toInt(), 0);
    ASSERT_EQ(post(SalesInvoice, settlement(SalesInvoice, paying({{invoiced, 2, dec("400")}}))).flag, 2);
    EXPECT_EQ(scalar("SELECT STATUS FROM STOREXSCKM WHERE BILLID = ?", {invoiced}).toInt(), 1);

    // Concurrently: two receipts for the whole of one delivery, one wins.
    constexpr int Rounds = 20;
    QStringList bills, a, b;
    for (int r = 0; r < Rounds; ++r) {
        bills << tradeBill(Delivery, 1000);
        a << settlement(SalesReceipt, paying({{bills.last(), 2, dec("1000")}}));
        b << settlement(SalesReceipt, paying({{bills.last(), 2, dec("1000")}}));
    }
    const auto answers = race(
        Rounds, [&](SqlConnection &c, int r) { return callTally(c, "STORE_Tally", SalesReceipt, a[r]); },
        [&](SqlConnection &c, int r) { return callTally(c, "STORE_Tally", SalesReceipt, b[r]); });
    for (int r = 0; r < Rounds; ++r) {
        // Each comparison counts as 0 or 1, so a sum of 1 means exactly one receipt posted.
        // DISCAMT must then be 1000, which shows that the loser left nothing behind.
        EXPECT_EQ((answers[size_t(r)].first.flag == 2) + (answers[size_t(r)].second.flag == 2), 1) << "round " << r;
        EXPECT_EQ(column(Delivery, "DISCAMT", bills[r]), dec("1000"));
    }
}

// An offset sets against bills only what the partner's advances still
// hold; an advance an offset used stays posted.
TEST_P(PostingGuardsTest, OffsetUsesOnlyAnAdvanceThePartnerHolds)
{
    const QString d = tradeBill(Delivery, 500);
    // The 300 would fit the delivery of 500, so the missing advance is the one thing that can
    // refuse it.
    const TallyResult none = post(SalesReceipt, settlement(SalesReceipt, paying({{d, 2, dec("300")}}, QStringLiteral("C1"), 6)));
    EXPECT_EQ(none.flag, 0);
    EXPECT_EQ(none.reason, QStringLiteral("该客户的预收帐款余额只有0.00，本次冲销300.00超过了余额，不能记帐"));
    EXPECT_EQ(column(Delivery, "DISCAMT", d), dec("0"));

    // An advance settles no bill, so it has no lines and its amount is set directly. The party is
    // left at the default, which has to be C1 for the offsets below to find the advance.
    Settlement advance;
    advance.kind = 5;
    advance.amount = dec("200");
    const QString paidAhead = settlement(SalesReceipt, advance);
    ASSERT_EQ(post(SalesReceipt, paidAhead).flag, 2);
    // An offset larger than the advance is refused as a whole, not cut down to the 200 available.
    EXPECT_EQ(post(SalesReceipt, settlement(SalesReceipt, paying({{d, 2, dec("300")}}, QStringLiteral("C1"), 6))).flag, 0);
    const QString offset = settlement(SalesReceipt, paying({{d, 2, dec("200")}}, QStringLiteral("C1"), 6));
    // This leaves 200 - 200 = 0 of the advance while 500 - 200 = 300 stays open on the delivery.
    // The refusal of 0.01 that follows can therefore only come from the advance.
    ASSERT_EQ(post(SalesReceipt, offset).flag, 2);
    // Used up: nothing more to offset.
    EXPECT_EQ(post(SalesReceipt, settlement(SalesReceipt, paying({{d, 2, dec("0.01")}}, QStringLiteral("C1"), 6))).flag, 0);
    // The order of undoing matters: the advance is refused while the offset uses it, and can be
    // cancelled once the offset has been.
    const TallyResult taken = cancel(SalesReceipt, paidAhead);
    EXPECT_EQ(taken.flag, 0);
    EXPECT_EQ(taken.reason, QStringLiteral("此预收帐款已被销售收款%1冲销，不能取消记帐").arg(offset));
    ASSERT_EQ(cancel(SalesReceipt, offset).flag, 2);
    EXPECT_EQ(cancel(SalesReceipt, paidAhead).flag, 2);

    // The payment side: an offset without an advance.
    const QString r1 = tradeBill(Receipt, 400);
    const TallyResult vendor = post(Payment, settlement(Payment, paying({{r1, 1, dec("100")}}, QStringLiteral("V1"), 3)));
    EXPECT_EQ(vendor.flag, 0);
    EXPECT_EQ(vendor.reason, QStringLiteral("该供应商的预付帐款余额只有0.00，本次冲销100.00超过了余额，不能记帐"));
}

// A return's credit is settled against the partner's bills: a receipt or
// payment line takes it with the opposite sign.
TEST_P(PostingGuardsTest, ReturnsAreSettledAgainstOpenBills)
{
    const QString d = tradeBill(Delivery, 1000);
    const QString back = tradeBill(SalesReturn, 300);
    // Line type 12 is a sales return. Its -300 lowers the money received to 700 while the delivery
    // is still settled in full.
    const QString receipt = settlement(SalesReceipt, paying({{d, 2, dec("1000")}, {back, 12, dec("-300")}}));
    const TallyResult r = post(SalesReceipt, receipt);
    ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
    EXPECT_EQ(column(SalesReceipt, "AMT", receipt), dec("700"));
    EXPECT_EQ(column(Delivery, "DISCAMT", d), dec("1000"));
    // The return records what was settled as a positive 300, although the receipt's line carries
    // -300.
    EXPECT_EQ(column(SalesReturn, "DISCAMT", back), dec("300"));
    // The delivery's 1000 less the return's 300 and the receipt's 700 leaves nothing on the
    // client's ledger.
    EXPECT_EQ(money("SELECT COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1'"), dec("0"));
    // The settled return stays posted while the receipt does.
    const TallyResult refused = cancel(SalesReturn, back);
    EXPECT_EQ(refused.flag, 0);
    EXPECT_EQ(refused.reason, QStringLiteral("单据已被销售收款%1收款，不能取消记帐").arg(receipt));
    // A credit is bounded like a bill, in its own direction.
    const QString other = tradeBill(SalesReturn, 100);
    EXPECT_EQ(post(SalesReceipt, settlement(SalesReceipt, paying({{d, 2, dec("0")}, {other, 12, dec("-150")}}))).flag, 0);
    // A return is a credit and takes lines with a minus sign. Plus 50 runs the wrong way and is
    // refused even though it is smaller than the 100 of the return.
    EXPECT_EQ(post(SalesReceipt, settlement(SalesReceipt, paying({{other, 12, dec("50")}}))).flag, 0);
    // Cancelling the receipt has to release the return as well: its DISCAMT falls back to 0, and
    // only then can the return itself be cancelled.
    ASSERT_EQ(cancel(SalesReceipt, receipt).flag, 2);
    EXPECT_EQ(column(SalesReturn, "DISCAMT", back), dec("0"));
    EXPECT_EQ(cancel(SalesReturn, back).flag, 2);

    // The purchase side.
    const QString bought = tradeBill(Receipt, 800);
    const QString sentBack = tradeBill(PurchaseReturn, 200);
    // Line types 1 and 7 are the purchase receipt and the purchase return. The payment comes to
    // 800 - 200 = 600, which brings the vendor's ledger to 0.
    const TallyResult p = post(Payment, settlement(Payment, paying({{bought, 1, dec("800")}, {sentBack, 7, dec("-200")}},
                                                                   QStringLiteral("V1"), 1)));
    ASSERT_EQ(p.flag, 2) << p.reason.toStdString();
    EXPECT_EQ(column(PurchaseReturn, "DISCAMT", sentBack), dec("200"));
    EXPECT_EQ(money("SELECT COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0) FROM VENDORBILLFLOW WHERE VENDORID = 'V1'"), dec("0"));
}

// Signs: no negative quantity, amount or weight where it means nothing,
// no line that moves nothing; each refusal says why.
TEST_P(PostingGuardsTest, SignsAreCheckedForEveryKind)
{
    // The expense type has to exist, or the negative expense would be refused for its missing key
    // instead of its sign.
    exec("INSERT INTO OUTTYPE (LCODE, NAME, Prevno) VALUES ('0001', 'Rent', '0000')");
    const QString d = tradeBill(Delivery, 500);
    const QString steel = QStringLiteral("货品:Steel G1");
    const QString weightless = QStringLiteral("按重量计价，但重量为零，不能记帐。请填写重量，或把计价类别改为按数量");
    const QVariantMap bank{{QStringLiteral("BANKID"), QStringLiteral("B1")}};
    const Refusal cases[] = {
        {"a delivery of -1 t", Delivery,
         anyBill(Delivery, {{QStringLiteral("CLIENTID"), QStringLiteral("C1")}}, {goodsLine(-10, -1)}),
         steel + QStringLiteral("的数量不能为负数，不能记帐")},
        {"a transfer of -1 t", "STORECKDBM",
         anyBill("STORECKDBM", {{QStringLiteral("CLIENTID"), QStringLiteral("S1")}, {QStringLiteral("VENDORID"), QStringLiteral("S2")}},
                 {goodsLine(0, -1)}),
         steel + QStringLiteral("的重量不能为负数，不能记帐")},
        {"a stock-in line of nothing", "STOREQTRKM", anyBill("STOREQTRKM", {}, {goodsLine(5, 1), goodsLine(0, 0)}),
         steel + QStringLiteral("的数量和重量都为零，不能记帐")},
        // Priced per tonne without a weight, a line would post without an amount.
        {"a delivery line by weight without one", Delivery,
         anyBill(Delivery, {{QStringLiteral("CLIENTID"), QStringLiteral("C1")}}, {goodsLine(10, 0)}),
         steel + weightless},
        {"a stock-in line by weight without one", "STOREQTRKM", anyBill("STOREQTRKM", {}, {goodsLine(5, 1), goodsLine(3, 0)}),
         steel + weightless},
        {"a payment of -200", Payment,
         settlement(Payment, [] {
             // An advance payment has no lines to sum, so the negative amount is set by hand.
             Settlement s;
             s.party = QStringLiteral("V1");
             s.kind = 2;
             s.amount = dec("-200");
             return s;
         }()),
         QStringLiteral("付款金额不能为负数，不能记帐")},
        {"a receipt of -110", SalesReceipt,
         settlement(SalesReceipt, [&] {
             // The sums agree, -110 received plus 10 written off against a line of -100, so the
             // sign of the amount is what is left to refuse.
             Settlement s = paying({{d, 2, dec("-100")}});
             s.amount = dec("-110");
             s.waiver = dec("10");
             return s;
         }()),
         QStringLiteral("收款金额不能为负数，不能记帐")},
        {"a negative invoice", SalesInvoice, settlement(SalesInvoice, paying({{d, 2, dec("-100")}})),
         QStringLiteral("发票金额不能为负数，不能记帐")},
        {"a negative freight payment", "STOREYunFeiFKM",
         anyBill("STOREYunFeiFKM", {{QStringLiteral("VENDORID"), QStringLiteral("Y1")}, {QStringLiteral("BANKID"), QStringLiteral("B1")},
                                    {QStringLiteral("DISCAMT"), -50}}),
         QStringLiteral("付款金额不能为负数，不能记帐")},
        {"a negative expense", "STOREFYKZM",
         anyBill("STOREFYKZM", {{QStringLiteral("VENDORID"), QStringLiteral("B1")}},
                 {{{QStringLiteral("STOREID"), QStringLiteral("0001")}, {QStringLiteral("QUANTITY"), -30}}}),
         QStringLiteral("金额合计不能为负数，不能记帐")},
        {"a negative type-A cutting", "STOREQGADM",
         anyBill("STOREQGADM", {{QStringLiteral("GOODSID"), QStringLiteral("G1")}, {QStringLiteral("StoreID"), QStringLiteral("S1")},
                                {QStringLiteral("SumQTY"), -10}, {QStringLiteral("INVOICEAMT"), -1}, {QStringLiteral("PRICETYPE"), 1}},
                 {goodsLine(10, 1, "G2")}),
         QStringLiteral("材料数量不能为负数，不能记帐")},
    };
    // None of the refused receipts and invoices may have touched d, so its full 500 is still open
    // for the write-off below.
    expectRefused(cases);
    // A write-off balances the account either way: 100.20 received on
    // 100 open, -0.20 written off.
    const QString balanced = settlement(SalesReceipt, [&] {
        // 100.20 received with a waiver of -0.20 equals the 100 on the line. The delivery is
        // credited with the line's 100, not with the money received.
        Settlement s = paying({{d, 2, dec("100")}});
        s.amount = dec("100.20");
        s.waiver = dec("-0.20");
        return s;
    }());
    const TallyResult written = post(SalesReceipt, balanced);
    EXPECT_EQ(written.flag, 2) << written.reason.toStdString();
    EXPECT_EQ(column(Delivery, "DISCAMT", d), dec("100"));
    // A zero line of a stock count says the pile is gone: it posts.
    const QString count = anyBill("STORECKPDM", {}, {goodsLine(0, 0)});
    const TallyResult counted = post("STORECKPDM", count);
    EXPECT_EQ(counted.flag, 2) << counted.reason.toStdString();
    // Priced per piece, a line without a weight has its amount.
    QVariantMap byPiece = goodsLine(2, 0);
    // Per piece, the amount comes from the 2 units and does not need a weight, so the rule that
    // refused the weightless lines above must not apply.
    byPiece.insert(QStringLiteral("PRICETYPE"), 0);
    const TallyResult pieces = post("STOREQTRKM", anyBill("STOREQTRKM", {}, {byPiece}));
    EXPECT_EQ(pieces.flag, 2) << pieces.reason.toStdString();
}

// Keys: a bill naming master data that is not there is refused, in the
// posting's own transaction.
TEST_P(PostingGuardsTest, EveryKeyABillNamesExistsWhenItPosts)
{
    exec("INSERT INTO OUTTYPE (LCODE, NAME, Prevno) VALUES ('0001', 'Rent', '0000')");
    // Each set of options spoils one key of an otherwise good bill, together with the setting that
    // brings the key into use: cash with the account, a forklift price with the carrier.
    StockBillOptions cash;
    cash.cash = true;
    cash.account = QStringLiteral("B9");
    StockBillOptions carried;
    carried.forkliftPrice = 10;
    carried.forklift = QStringLiteral("Y9");
    StockBillOptions stranger;
    stranger.partner = QStringLiteral("C9");
    // These bills are saved without complaint although a key is unknown; the check belongs to
    // posting. Each reason must give both the kind of key and its value.
    const Refusal cases[] = {
        {"goods", Delivery, bill(Delivery, {{.goods = QStringLiteral("G9"), .unitQty = 1, .qty = 1, .price = 10}}),
         QStringLiteral("货品【G9】不存在（可能已被其他用户删除），不能记帐")},
        {"store", Receipt, bill(Receipt, {{.store = QStringLiteral("S9"), .unitQty = 1, .qty = 1, .price = 10}}),
         QStringLiteral("仓库【S9】不存在（可能已被其他用户删除），不能记帐")},
        {"client", Delivery, bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 10}}, stranger),
         QStringLiteral("客户【C9】不存在（可能已被其他用户删除），不能记帐")},
        {"account", Delivery, bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 10}}, cash),
         QStringLiteral("帐户【B9】不存在（可能已被其他用户删除），不能记帐")},
        {"carrier", Delivery, bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 10}}, carried),
         QStringLiteral("运输单位【Y9】不存在（可能已被其他用户删除），不能记帐")},
        {"expense type", "STOREFYKZM",
         anyBill("STOREFYKZM", {{QStringLiteral("VENDORID"), QStringLiteral("B1")}},
                 {{{QStringLiteral("STOREID"), QStringLiteral("0009")}, {QStringLiteral("QUANTITY"), 30}}}),
         QStringLiteral("费用类型【0009】不存在（可能已被其他用户删除），不能记帐")},
        {"department", "STOREQTRKM", anyBill("STOREQTRKM", {{QStringLiteral("BUMENID"), QStringLiteral("D9")}}, {goodsLine(1, 1)}),
         QStringLiteral("部门【D9】不存在（可能已被其他用户删除），不能记帐")},
        {"employee", "STOREQTCKM", anyBill("STOREQTCKM", {{QStringLiteral("EMPID"), QStringLiteral("E9")}}, {goodsLine(1, 1)}),
         QStringLiteral("职员【E9】不存在（可能已被其他用户删除），不能记帐")},
    };
    expectRefused(cases);

    // Another workstation deletes the item while this one posts a bill
    // with it: the delete holds the row until it commits, and the posting
    // then finds it gone.
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, INF_COSTINGTYPEID, APRICE) VALUES ('G3', 'G3', 'Steel G3', 1, 0)");
    // Saved while G3 still exists, so the key goes missing between saving and posting.
    const QString late = bill(Delivery, {{.goods = QStringLiteral("G3"), .unitQty = 1, .qty = 1, .price = 10}});
    // Written by the posting thread and read after the join, so it needs no lock.
    std::optional<TallyResult> answer;
    {
        TransactionScope deleting(*conn);
        // PostgreSQL locks the row explicitly before the delete. SQLite has no FOR UPDATE; there
        // the delete itself takes the write lock on the whole database.
        conn->exec(QStringLiteral("SELECT 1 FROM GOODS WHERE GOODSID = 'G3'") + (conn->isPostgres() ? QStringLiteral(" FOR UPDATE") : QString()));
        conn->exec(QStringLiteral("DELETE FROM GOODS WHERE GOODSID = 'G3'"));
        std::thread posting([&] {
            SqlConnection own(db->params());
            own.setProcedureHost(&registry);
            own.open();
            answer = callTally(own, "STORE_Tally", Delivery, late);
        });
        // Gives the posting time to run into the lock. Should it start later, it finds the item
        // gone already and the answer is the same, so the pause does not decide the result.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The commit has to come before the join: the posting may be waiting for this transaction,
        // and joining first would leave the two waiting for each other.
        deleting.commit();
        posting.join();
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->flag, 0);
    EXPECT_EQ(answer->reason, QStringLiteral("货品【G3】不存在（可能已被其他用户删除），不能记帐"));
}

// Dates: a real date in the period or the year after it; Chinese on both
// engines.
TEST_P(PostingGuardsTest, BillDatesAreValidAndWithinThePeriodsTheBooksAccept)
{
    const struct
    {
        QVariant date;
        const char *reason;
    } cases[] = {
        {QDate(1, 1, 1), "单据日期0001-01-01早于帐套启用期间202603，不能记帐"},
        {QDate(2026, 2, 28), "单据日期2026-02-28早于帐套启用期间202603，不能记帐"},
        {QDate(9999, 12, 31), "单据日期9999-12-31晚于2027-03-31，超出可以记帐的期间，不能记帐"},
        {QDate(2027, 4, 1), "单据日期2027-04-01晚于2027-03-31，超出可以记帐的期间，不能记帐"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // YYYYMM stays the open period whatever the date is, so the refusal has to come from
        // BILLDATE itself.
        const QString id = anyBill("STOREQTRKM", {{QStringLiteral("BILLDATE"), c.date}}, {goodsLine(1, 1)});
        const TallyResult r = post("STOREQTRKM", id);
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.reason, QString::fromUtf8(c.reason));
    }
    // Both ends of the range are included: the first day of the starting period and the last day
    // of the same month a year later, each one day away from a refused case above.
    for (const QDate &fine : {QDate(2026, 3, 1), QDate(2027, 3, 31)}) {
        const TallyResult r = post("STOREQTRKM", anyBill("STOREQTRKM", {{QStringLiteral("BILLDATE"), fine}}, {goodsLine(1, 1)}));
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
    }
    // SQLite keeps whatever text it is given; PostgreSQL takes no such date.
    if (!conn->isPostgres()) {
        // The date is passed as text because QDate cannot hold 30 February, and insert binds text
        // without converting it.
        const QString id = anyBill("STOREQTRKM", {{QStringLiteral("BILLDATE"), QStringLiteral("2026-02-30")}}, {goodsLine(1, 1)});
        const TallyResult r = post("STOREQTRKM", id);
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.reason, QStringLiteral("单据日期2026-02-30不是有效的日期，不能记帐"));
    }
}

// Tests written with TEST_P run only once their suite is instantiated with parameters, which is
// done here; the suite's isPostgres branches cover what differs between PostgreSQL and SQLite.
NORVIK_ENGINE_TESTS(PostingGuardsTest);

} // namespace
