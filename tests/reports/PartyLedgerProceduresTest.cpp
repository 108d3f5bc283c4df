// The balance and ledger procedures of clients, vendors, carriers and cash
// and bank accounts on the hand-worked books of PartyLedgerFixture.h.
#include "PartyLedgerFixture.h"
#include "support/WorkBetweenStatements.h"

namespace {

// One kind of party: its two procedures, its key column and how many text
// conditions (and whether the zero flag) its balance procedure takes.
struct Book
{
    const char *summary;
    const char *ledger;
    const char *key;
    int texts;
    bool zeroFlag;
};

const Book Clients{"CLIENTYYYYMMDD", "CLIENTINOUTMXBREP", "CLIENTID", 3, true};
const Book Vendors{"VENDORYYYYMMDD", "VENDORINOUTMXBREP", "VENDORID", 3, true};
const Book Carriers{"YunShuDWYYYYMMDD", "YunShuDWINOUTMXBREP", "YunShuDWID", 2, false};
const Book Accounts{"BANKYYYYMMDD", "bankINOUTMXBREP", "BANKID", 0, false};

QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

class PartyLedgerProcedures : public PartyLedgerTest
{
protected:
    // The balance procedure's rows by party key, as text in cents.
    QHash<QString, QStringList> balances(const Book &b, const QDate &begin, const QDate &end,
                                         const QStringList &texts = {}, int zeroFlag = 0)
    {
        QVariantList values{day(begin), day(end), period()};
        for (int i = 0; i < b.texts; ++i)
            values << texts.value(i, QStringLiteral("GGGG"));
        if (b.zeroFlag)
            values << zeroFlag;
        auto proc = open(QLatin1String(b.summary), values);
        QHash<QString, QStringList> rows;
        for (proc->first(); !proc->eof(); proc->next()) {
            QStringList figures;
            for (const char *f : {"BAMOUNT", "INAMOUNT", "OUTAMOUNT", "EAMOUNT"})
                figures << cents(proc->fieldByName(QLatin1String(f)));
            rows.insert(proc->fieldByName(QLatin1String(b.key))->asString(), figures);
        }
        return rows;
    }

    struct LedgerLine
    {
        QString type, code, date, in, out, balance, billId;
    };
    QList<LedgerLine> ledger(const Book &b, const QString &party, const QDate &begin, const QDate &end)
    {
        auto proc = open(QLatin1String(b.ledger), {party, day(begin), day(end)});
        QList<LedgerLine> lines;
        for (proc->first(); !proc->eof(); proc->next())
            lines.append({proc->fieldByName(QStringLiteral("BILLTYPENAME"))->asString(),
                          proc->fieldByName(QStringLiteral("BILLCODE"))->asString(),
                          day(proc->fieldByName(QStringLiteral("BILLDATE"))->asDate()),
                          cents(proc->fieldByName(QStringLiteral("INAMOUNT"))),
                          cents(proc->fieldByName(QStringLiteral("OUTAMOUNT"))),
                          cents(proc->fieldByName(QStringLiteral("EAMOUNT"))),
                          proc->fieldByName(QStringLiteral("BILLID"))->asString()});
        return lines;
    }

    // The summary's row of the party is the figures; its ledger opens with
    // the opening, its rows add up to IN and OUT and it ends at the closing.
    void expectFigures(const Book &b, const QString &party, const QDate &begin, const QDate &end, const PartyFigures &f)
    {
        expectBalance(b, party, begin, end, f);
        expectLedger(b, party, begin, end, f);
    }
    void expectBalance(const Book &b, const QString &party, const QDate &begin, const QDate &end, const PartyFigures &f)
    {
        const QStringList expected{QLatin1String(f.opening), QLatin1String(f.in), QLatin1String(f.out),
                                   QLatin1String(f.closing)};
        EXPECT_EQ(balances(b, begin, end).value(party), expected);
    }
    void expectLedger(const Book &b, const QString &party, const QDate &begin, const QDate &end, const PartyFigures &f)
    {
        const QList<LedgerLine> lines = ledger(b, party, begin, end);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().type, QStringLiteral("期初余额"));
        EXPECT_EQ(lines.first().balance, QLatin1String(f.opening));
        Decimal in, out;
        for (const LedgerLine &l : lines) {
            in += *Decimal::parse(l.in);
            out += *Decimal::parse(l.out);
        }
        EXPECT_EQ(in.toString(2), QLatin1String(f.in));
        EXPECT_EQ(out.toString(2), QLatin1String(f.out));
        EXPECT_EQ(lines.last().balance, QLatin1String(f.closing));
    }
};

TEST_P(PartyLedgerProcedures, BalancesAndLedgersAgreeWithTheHandWorkedBooks)
{
    const QDate march(2026, 3, 1), endOfMarch(2026, 3, 31), april(2026, 4, 1), endOfApril(2026, 4, 30);
    const struct
    {
        const Book &book;
        const char *party;
        QDate begin, end;
        PartyFigures figures;
    } cases[] = {
        {Clients, "C1", march, endOfMarch, {"1000.00", "4506.04", "3500.00", "2006.04"}},
        {Clients, "C1", april, endOfApril, {"2006.04", "5560.28", "926.71", "6639.61"}},
        {Clients, "C1", QDate(2026, 3, 15), QDate(2026, 4, 10), {"5506.04", "5560.28", "4426.71", "6639.61"}},
        {Clients, "C2", march, endOfMarch, {"0.00", "2260.00", "2260.00", "0.00"}},
        {Clients, "C2", april, endOfApril, {"0.00", "0.00", "300.00", "-300.00"}},
        {Vendors, "V1", march, endOfMarch, {"2000.00", "6554.00", "0.00", "8554.00"}},
        {Vendors, "V1", april, endOfApril, {"8554.00", "0.00", "5327.70", "3226.30"}},
        {Carriers, "Y1", march, endOfMarch, {"0.00", "20.00", "20.00", "0.00"}},
        {Carriers, "Y1", march, endOfApril, {"0.00", "44.00", "20.00", "24.00"}},
        {Accounts, "B1", march, endOfMarch, {"5000.00", "5760.00", "1135.50", "9624.50"}},
        {Accounts, "B1", april, endOfApril, {"9624.50", "300.00", "5000.00", "4924.50"}},
        {Accounts, "B1", QDate(2026, 3, 15), QDate(2026, 4, 10), {"7260.00", "3500.00", "6135.50", "4624.50"}},
        {Accounts, "B2", march, endOfApril, {"0.00", "1080.25", "0.00", "1080.25"}},
        // An end before the start: nothing moves, the balance is the start's.
        {Clients, "C1", april, march, {"2006.04", "0.00", "0.00", "2006.04"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.book.summary) + " " + c.party + " " + day(c.begin).toStdString() + " "
                     + day(c.end).toStdString());
        expectFigures(c.book, QLatin1String(c.party), c.begin, c.end, c.figures);
    }
}

// A bill is one row of a party's ledger however many rows it wrote (the
// cash sale raises and settles at once); the rows run by date.
TEST_P(PartyLedgerProcedures, LedgerHasOneRowPerBillInDateOrder)
{
    const QList<LedgerLine> c1 = ledger(Clients, QStringLiteral("C1"), QDate(2026, 3, 1), QDate(2026, 4, 30));
    ASSERT_EQ(c1.size(), 5);
    const QStringList types{c1[1].type, c1[2].type, c1[3].type, c1[4].type};
    EXPECT_EQ(types, (QStringList{QStringLiteral("销售出库"), QStringLiteral("销售收款"), QStringLiteral("销售出库"),
                                  QStringLiteral("销售退货")}));
    EXPECT_EQ(c1[1].code, d1);
    EXPECT_EQ(c1[1].date, QStringLiteral("2026-03-05"));
    EXPECT_EQ(c1[1].balance, QStringLiteral("5506.04"));
    EXPECT_EQ(c1[2].balance, QStringLiteral("2006.04"));
    EXPECT_EQ(c1[3].billId, d3);
    EXPECT_EQ(c1[4].out, QStringLiteral("926.71"));
    // The receivables ledger names the bill's department.
    auto proc = open(QStringLiteral("CLIENTINOUTMXBREP"), {QStringLiteral("C1"), QStringLiteral("2026-03-01"),
                                                            QStringLiteral("2026-03-31")});
    ASSERT_TRUE(proc->locate(QStringLiteral("BILLID"), d1));
    EXPECT_EQ(proc->fieldByName(QStringLiteral("BuMenID"))->asString(), QStringLiteral("D1"));
    EXPECT_EQ(proc->fieldByName(QStringLiteral("BILLTYPE"))->asInteger(), 2);

    const QList<LedgerLine> c2 = ledger(Clients, QStringLiteral("C2"), QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_EQ(c2.size(), 2);
    EXPECT_EQ(c2[1].in, QStringLiteral("2260.00"));
    EXPECT_EQ(c2[1].out, QStringLiteral("2260.00"));

    // The transfer leaves one account and enters the other.
    const auto transfer = [&](const char *account) {
        for (const LedgerLine &l : ledger(Accounts, QLatin1String(account), QDate(2026, 3, 1), QDate(2026, 3, 31)))
            if (l.billId == mv1)
                return l.type + QLatin1Char(' ') + l.in + QLatin1Char('/') + l.out;
        return QString();
    };
    EXPECT_EQ(transfer("B1"), QStringLiteral("银行存取款 0.00/1000.00"));
    EXPECT_EQ(transfer("B2"), QStringLiteral("银行存取款 1000.00/0.00"));
}

// Party keys are whole: a 20-character key is never cut to the 10 that
// the ledger's key parameter once held, which would select the client
// whose key is its beginning.
TEST_P(PartyLedgerProcedures, ALongPartyKeySelectsOnlyThatParty)
{
    const QString shortKey = QStringLiteral("K000000001");
    const QString longKey = QStringLiteral("K000000001ABCDEFGHIJ");
    ASSERT_EQ(longKey.size(), 20);
    exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES (?, 'K1', '短号客户'), (?, 'K2', '长号客户')", {shortKey, longKey});
    StockBillOptions o;
    o.date = QDate(2026, 4, 12);
    o.partner = shortKey;
    const QString shortBill = postNew(Delivery, {{.qty = 0.1, .price = 1000, .taxRate = 0}}, o);
    o.partner = longKey;
    const QString longBill = postNew(Delivery, {{.qty = 0.2, .price = 1000, .taxRate = 0}}, o);

    const QList<LedgerLine> lines = ledger(Clients, longKey, QDate(2026, 4, 1), QDate(2026, 4, 30));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].billId, longBill);
    EXPECT_EQ(lines[1].balance, QStringLiteral("200.00"));
    EXPECT_EQ(ledger(Clients, shortKey, QDate(2026, 4, 1), QDate(2026, 4, 30)).last().balance, QStringLiteral("100.00"));

    const auto rows = balances(Clients, QDate(2026, 4, 1), QDate(2026, 4, 30));
    EXPECT_EQ(rows.value(shortKey).value(3), QStringLiteral("100.00"));
    EXPECT_EQ(rows.value(longKey).value(3), QStringLiteral("200.00"));
    Q_UNUSED(shortBill);
}

// Rows a vendor acting as client wrote into the client ledger (flag 1)
// are that vendor's, even when its key is a client's.
TEST_P(PartyLedgerProcedures, AVendorActingAsClientIsNotTheClientOfTheSameKey)
{
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag) VALUES ('C1', 'VC1', '兼客户的供应商', 1)");
    StockBillOptions o;
    o.date = QDate(2026, 4, 12);
    o.partner = QStringLiteral("C1");
    const QString id = bill(Delivery, {{.qty = 0.1, .price = 1000, .taxRate = 0}}, o);
    exec("UPDATE STOREXSCKM SET ClientFlag = 1 WHERE BILLID = ?", {id});
    posted(Delivery, id);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE BILLID = ? AND ClientFlag = 1", {id}).toInt(), 1);

    expectFigures(Clients, QStringLiteral("C1"), QDate(2026, 4, 1), QDate(2026, 4, 30),
                  {"2006.04", "5560.28", "926.71", "6639.61"});
}

TEST_P(PartyLedgerProcedures, TextConditionsAndTheZeroFlag)
{
    exec("INSERT INTO AREA (LCODE, NAME, Prevno) VALUES ('01', '华东', '00'), ('01.02', '苏州', '01'), ('010', '华南', '00')");
    exec("UPDATE CLIENT SET AREAID = '01.02', CODE = 'A%1', NAME = '张家港''钢贸' WHERE CLIENTID = 'C1'");
    exec("UPDATE CLIENT SET AREAID = '010' WHERE CLIENTID = 'C2'");
    const QDate march(2026, 3, 1), end(2026, 3, 31);
    const struct
    {
        QStringList texts;          // area, code, name
        int zeroFlag;
        QStringList keys;
    } cases[] = {
        {{}, 0, {"C1", "C2"}},
        // C2 closes March at nil.
        {{}, 1, {"C1"}},
        {{"01"}, 0, {"C1"}},
        {{"010"}, 0, {"C2"}},
        {{"GGGG", "%"}, 0, {"C1"}},
        {{"GGGG", " "}, 0, {"C1", "C2"}},
        {{"GGGG", "GGGG", "港'钢"}, 0, {"C1"}},
        {{"GGGG", "c2"}, 0, {"C2"}},
        {{"GGGG", "GGGG", "二号 "}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texts.join(QLatin1Char('|')).toStdString() + " flag " + std::to_string(c.zeroFlag));
        QStringList keys = balances(Clients, march, end, c.texts, c.zeroFlag).keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys);
    }
    // Carriers by code and name.
    exec("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) VALUES ('Y2', 'WL-2', '顺达物流')");
    EXPECT_EQ(balances(Carriers, march, end, {QStringLiteral("wl")}).keys(), QStringList{QStringLiteral("Y2")});
    EXPECT_EQ(balances(Carriers, march, end, {QStringLiteral("GGGG"), QStringLiteral("顺达")}).keys(),
              QStringList{QStringLiteral("Y2")});
}

// Deleting the ledgers of March leaves one carried row per party dated the
// first of April: every balance, of March and of April, stays as it was.
TEST_P(PartyLedgerProcedures, CarriedBalancesKeepEveryRangeAsItWas)
{
    const QDate march(2026, 3, 1), endOfMarch(2026, 3, 31), april(2026, 4, 1), endOfApril(2026, 4, 30);
    const QVariantMap r = call(QStringLiteral("SM_Data_DEL"), {{QStringLiteral("@END_YYYYMM"), QStringLiteral("202603")},
                                                              {QStringLiteral("@DELFLAG"), 2},
                                                              {QStringLiteral("@IsSuccess"), 0}});
    ASSERT_EQ(r.value(QStringLiteral("@IsSuccess")).toInt(), 1) << r.value(QStringLiteral("@RETURNSTRING")).toString().toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE BILLTYPE = 0").toInt(), 2);

    expectFigures(Clients, QStringLiteral("C1"), april, endOfApril, {"2006.04", "5560.28", "926.71", "6639.61"});
    expectFigures(Accounts, QStringLiteral("B1"), april, endOfApril, {"9624.50", "300.00", "5000.00", "4924.50"});
    expectFigures(Clients, QStringLiteral("C1"), march, endOfMarch, {"1000.00", "4506.04", "3500.00", "2006.04"});
    const QList<LedgerLine> lines = ledger(Clients, QStringLiteral("C1"), march, endOfMarch);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].type, QStringLiteral("上期结转"));
    EXPECT_EQ(lines[1].date, QStringLiteral("2026-03-31"));
}

// Another workstation posts between every two statements a report runs: a
// bill dated before the range and one within it each time (100 and 10).
// A report begun before shows the books as they were when it began, by
// hand over 16-30 April: never a balance of before with rows of after.
// One begun after the work shows all of it. Each case's bills touch no
// party another case looks at.
TEST_P(PartyLedgerProcedures, EachReportReadsOneStateOfTheBooks)
{
    const QDate begin(2026, 4, 16), end(2026, 4, 30);
    const struct
    {
        const Book &book;
        const char *party;
        const char *bill;       // what the other workstation posts
        int sign;               // what a bill does to the party's balance
        PartyFigures figures;
    } cases[] = {
        {Clients, "C1", SalesReceipt, -1, {"6639.61", "0.00", "0.00", "6639.61"}},
        {Vendors, "V1", Payment, -1, {"3554.00", "0.00", "327.70", "3226.30"}},
        {Carriers, "Y1", FreightPayment, -1, {"24.00", "0.00", "0.00", "24.00"}},
        {Accounts, "B2", Income, 1, {"1080.25", "0.00", "0.00", "1080.25"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.book.summary);
        const QString bill = QLatin1String(c.bill);
        const auto postOne = [&](const QDate &date, const char *amount) {
            if (bill == QLatin1String(FreightPayment))
                cashBill(FreightPayment, date, QStringLiteral("Y1"), QStringLiteral("B1"), QString(),
                         QLatin1String(amount));
            else if (bill == QLatin1String(Income))
                cashBill(Income, date, QStringLiteral("B2"), QString(), QString(), {}, {}, QLatin1String(amount));
            else if (bill == QLatin1String(Payment))
                settlement(Payment, date, "V1", 2, amount, {});
            else
                settlement(SalesReceipt, date, "C1", 5, amount, {});
        };
        std::unique_ptr<SqlConnection> other = db->connect();
        other->setProcedureHost(&registry);
        WorkBetweenStatements work(conn, std::move(other), [&] {
            postOne(QDate(2026, 4, 12), "100");
            postOne(QDate(2026, 4, 18), "10");
        });
        // The books after n pairs, worked from the figures of before.
        struct Shifted
        {
            std::string opening, in, out, closing;
            PartyFigures figures() const { return {opening.c_str(), in.c_str(), out.c_str(), closing.c_str()}; }
        };
        const auto after = [&](int n) {
            const auto shifted = [&](const char *figure, int by) {
                return (*Decimal::parse(QString::fromLatin1(figure)) + Decimal(n * by)).toString(2).toStdString();
            };
            return Shifted{shifted(c.figures.opening, 100 * c.sign), shifted(c.figures.in, c.sign > 0 ? 10 : 0),
                           shifted(c.figures.out, c.sign < 0 ? 10 : 0), shifted(c.figures.closing, 110 * c.sign)};
        };
        const QString party = QLatin1String(c.party);
        expectBalance(c.book, party, begin, end, after(work.times()).figures());
        const int duringBalance = work.times();
        work.begin();
        expectLedger(c.book, party, begin, end, after(duringBalance).figures());
        work.stop();
        EXPECT_GT(duringBalance, 0);
        EXPECT_GT(work.times(), duringBalance);
        expectFigures(c.book, party, begin, end, after(work.times()).figures());
    }
}

NORVIK_ENGINE_TESTS(PartyLedgerProcedures);
