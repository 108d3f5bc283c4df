// The engine's related bills: listing a partner's open bills as lines and
// spreading a receipt's, payment's or invoice's amount over them.
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QDate>

namespace {

// The text must be a valid number, since the parse result is dereferenced without a check.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Holds one receipt as master and its related bills as lines, both cached data sets handed to the
// engine. A test fills the lines by hand or through the engine, runs an allocation and reads the
// columns back.
class ReBillsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        master = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM STOREXSSKM"));
        lines = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM STOREXSSKD"));
        // Cached mode keeps posted rows in the data set, so cancelUpdates can later throw the
        // lines away.
        for (DataSet *ds : {master.get(), lines.get()})
            ds->setWriteMode(WriteMode::Cached);
        master->setUpdateTable(QStringLiteral("STOREXSSKM"), {QStringLiteral("BILLID")});
        lines->setUpdateTable(QStringLiteral("STOREXSSKD"), {QStringLiteral("ITEMNO")});
        master->open();
        lines->open();
        // The master row stays unposted, which lets the tests go on setting its fields between
        // engine calls.
        master->append();
        master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("R1"));
        // Kind 4 is settled against bills; the tests switch to 5 for an advance, which is not.
        master->setFieldValue(QStringLiteral("SFKTYPE"), 4);
        engine.AConnection = conn.get();
        engine.mDataSet = master.get();
        engine.dDataSet = lines.get();
    }

    // Appends one line per open amount, with keys L1, L2 and so on. The numbering restarts with
    // each call, so lines from an earlier call must be removed first or their keys repeat.
    void setLines(const QList<const char *> &open)
    {
        int n = 0;
        for (const char *amount : open) {
            lines->append();
            lines->setFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("L%1").arg(++n));
            lines->setFieldValue(QStringLiteral("REBILLID"), QStringLiteral("X%1").arg(n));
            lines->setFieldValue(QStringLiteral("REBILLSUMAMT"), dec(amount).toDouble());
            // With nothing settled yet, the open amount of the line is its full sum.
            lines->setFieldValue(QStringLiteral("REBILLDISCAMT"), 0);
            lines->post();
        }
    }

    // Posts a pending line first, so that its values are included, and then runs to the end, which
    // moves the current row. Null reads as a dash, which tells a line the engine did not touch
    // from one it set to 0.
    QStringList column(const char *field)
    {
        if (lines->isEditing())
            lines->post();
        QStringList values;
        for (lines->first(); !lines->eof(); lines->next()) {
            const Field *f = lines->fieldByName(QLatin1String(field));
            values << (f->isNull()                              ? QStringLiteral("-")
                       : f->dataType() == FieldType::String ? f->asString()
                                                            : f->asDecimal().toString());
        }
        return values;
    }

    // Inserts a delivery whose id doubles as its code. The settled part goes to DISCAMT, so the
    // open amount is sum less settled: 600 with 200 settled leaves 400.
    void delivery(const char *id, const char *client, int flag, const QDate &date, double sum, double settled,
                  int posted = 1)
    {
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, ClientFlag, SUMAMT, "
                                  "DISCAMT, FLAGPOST) VALUES (?, ?, ?, '202603', ?, ?, ?, ?, ?)"),
                   {QLatin1String(id), QLatin1String(id), conn->toDb(date), QLatin1String(client), flag, sum, settled,
                    posted});
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    TDBOperation engine;
    std::unique_ptr<DataSet> master;
    std::unique_ptr<DataSet> lines;
};

TEST_P(ReBillsTest, AllocationWalksTheLinesFromTheFirst)
{
    // The walk gives a line its open amount while the money lasts. The first line that gets less,
    // even 0, ends it, and later lines are not written. With 500 and a waiver of 100 there are 600
    // to spread: the first line takes 600, the second gets 0 and the third stays null. A credit
    // adds to the rest: 400 less 300 leaves 100, the credit of -100 makes it 200, and the last
    // line gets 200.
    const struct
    {
        const char *name;
        QList<const char *> open;
        const char *amount;
        const char *waiver;
        int kind;
        QStringList allocated;
        const char *amountAfter;
    } cases[] = {
        {"stops on the line it cannot cover", {"300", "500"}, "600", "0", 4, {"300", "300"}, "600"},
        {"a line after the amount ran out gets 0", {"300", "500", "200"}, "800", "0", 4, {"300", "500", "0"}, "800"},
        {"amount 0 takes every open amount", {"300", "500"}, "0", "0", 4, {"300", "500"}, "800"},
        {"the waiver is spread with the money", {"600", "300", "500"}, "500", "100", 4, {"600", "0", "-"}, "500"},
        {"a credit raises what is left", {"300", "-100", "500"}, "400", "0", 4, {"300", "-100", "200"}, "400"},
        {"more than is open leaves the rest", {"300", "500"}, "2000", "0", 4, {"300", "500"}, "2000"},
        {"an advance allocates nothing", {"300", "500"}, "600", "0", 5, {"-", "-"}, "600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the lines of the previous case, which were cached and not saved, so that
        // setLines starts from an empty list.
        lines->cancelUpdates();
        master->setFieldValue(QStringLiteral("SFKTYPE"), c.kind);
        // Set anew for each case because the allocation can write it: an amount of 0 comes back as
        // the 800 it allocated.
        master->setFieldValue(QStringLiteral("AMT"), dec(c.amount).toDouble());
        master->setFieldValue(QStringLiteral("MianAMT"), dec(c.waiver).toDouble());
        setLines(c.open);
        engine.AllocateReBillsWithWaiver(master.get(), lines.get());
        EXPECT_EQ(column("AMT"), c.allocated);
        EXPECT_EQ(master->fieldByName(QStringLiteral("AMT"))->asDecimal(), dec(c.amountAfter));
    }
}

TEST_P(ReBillsTest, LoweringTheAmountLeavesLinesPastTheNewStopAsTheyWere)
{
    // The three amounts add up to 1000, so the first allocation covers each line in full.
    setLines({"300", "500", "200"});
    master->setFieldValue(QStringLiteral("AMT"), 1000);
    engine.AllocateReBillsWithWaiver(master.get(), lines.get());
    master->setFieldValue(QStringLiteral("AMT"), 400);
    engine.AllocateReBillsWithWaiver(master.get(), lines.get());
    // 400 gives 300 to the first line and 100 to the second, where the walk ends. The third keeps
    // the 200 from the earlier allocation.
    EXPECT_EQ(column("AMT"), (QStringList{"300", "100", "200"}));
    // An invoice spreads AMT alone, whatever the waiver field holds.
    master->setFieldValue(QStringLiteral("MianAMT"), 300);
    // If the waiver counted, 700 would be spread and the second line would get 400 instead of 100.
    engine.AllocateReBills(master.get(), lines.get());
    EXPECT_EQ(column("AMT"), (QStringList{"300", "100", "200"}));
}

TEST_P(ReBillsTest, FillListsTheClientsOwnOpenBillsOpeningFirst)
{
    // The client's opening balance is 500 with 100 already settled; it should become a line of its
    // own.
    conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, BEGINAMOUNT, SURAMT) VALUES ('C1', 'C1', 'A', 500, 100)"));
    // A vendor with the same key as the client. Its bills and its opening amount of 70 must stay
    // out of the client's list, so the key alone cannot select the bills.
    conn->exec(QStringLiteral("INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag, BEGINAMOUNT) VALUES ('C1', 'V', 'B', 1, 70)"));
    // Inserted ahead of the earlier D1, so the expected order shows sorting by date and not by
    // insertion.
    delivery("D2", "C1", 0, QDate(2026, 3, 9), 300, 0);
    delivery("D1", "C1", 0, QDate(2026, 3, 2), 600, 200);
    delivery("D3", "C1", 0, QDate(2026, 3, 3), 400, 400);      // settled
    delivery("D4", "C1", 0, QDate(2026, 3, 4), 400, 0, 0);     // not posted
    delivery("D5", "C1", 1, QDate(2026, 3, 1), 900, 0);        // the vendor of the same key
    delivery("D6", "C2", 0, QDate(2026, 3, 1), 900, 0);
    // A leftover line that the fill has to replace.
    setLines({"1"});
    engine.FillPaymentReBills(master.get(), lines.get(), QStringLiteral("C1"), 1);
    // The opening balance leads, followed by D1 and D2. The partly settled D1 is listed with its
    // full sum of 600, and the 200 already settled stands in REBILLDISCAMT.
    EXPECT_EQ(column("REBILLSUMAMT"), (QStringList{"500", "600", "300"}));
    EXPECT_EQ(column("REBILLDISCAMT"), (QStringList{"100", "200", "0"}));
    lines->first();
    // The opening line has no bill behind it. It carries a fixed code, the type -3, the client's
    // key in place of a bill id and a fixed early date.
    EXPECT_EQ(lines->fieldValue(QStringLiteral("REBILLCODE")).toString(), QStringLiteral("期初应收款"));
    EXPECT_EQ(lines->fieldValue(QStringLiteral("REBILLTYPE")).toInt(), -3);
    EXPECT_EQ(lines->fieldValue(QStringLiteral("REBILLID")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(lines->fieldByName(QStringLiteral("REBILLDATE"))->asDate(), QDate(1999, 12, 12));

    // The vendor acting as client under the same key: its own bill only,
    // and no opening receivable from the client table.
    master->setFieldValue(QStringLiteral("ClientFlag"), 1);
    // The flag on the master now selects bills with ClientFlag 1, which leaves D5. The client's
    // opening 500 is gone as well.
    engine.FillPaymentReBills(master.get(), lines.get(), QStringLiteral("C1"), 1);
    EXPECT_EQ(column("REBILLID"), (QStringList{"D5"}));
    // An advance lists nothing.
    master->setFieldValue(QStringLiteral("ClientFlag"), 0);
    master->setFieldValue(QStringLiteral("SFKTYPE"), 5);
    engine.FillPaymentReBills(master.get(), lines.get(), QStringLiteral("C1"), 1);
    // Only the empty line that editing an empty list starts.
    EXPECT_EQ(column("REBILLID"), (QStringList{"-"}));
}

TEST_P(ReBillsTest, AFailedFillShowsTheErrorAndKeepsTheLines)
{
    setLines({"300", "500"});
    // PostgreSQL refuses to drop a table that other objects depend on unless CASCADE is given.
    // With the table gone, both fills must fail in their query.
    conn->exec(conn->isPostgres() ? QStringLiteral("DROP TABLE STOREXSCKM CASCADE") : QStringLiteral("DROP TABLE STOREXSCKM"));
    // Forgets earlier messages, so the counts below cover the two fills alone.
    dialogs.clear();
    engine.FillPaymentReBills(master.get(), lines.get(), QStringLiteral("C1"), 1);
    // The fill reports its error in a dialog and does not throw, and the old lines survive, so a
    // failed query must not leave the list emptied.
    EXPECT_EQ(column("REBILLSUMAMT"), (QStringList{"300", "500"}));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    engine.FillInvoiceReBills(master.get(), lines.get(), QStringLiteral("C1"), 1);
    EXPECT_EQ(column("REBILLSUMAMT"), (QStringList{"300", "500"}));
    // One message for each failed fill.
    EXPECT_EQ(dialogs.shown.size(), 2);
}

NORVIK_ENGINE_TESTS(ReBillsTest);

} // namespace
