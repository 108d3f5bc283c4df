#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/BillKinds.h"
#include "database/DemoData.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"

namespace {

// Bills whose list order has every hard case: two bills of one number, one
// without a number, numbers that sort apart from their keys, and a bill
// the list's own condition leaves out.
struct Bill
{
    const char *id;
    const char *code;       // null: no number
    const char *memo;
};
const Bill Bills[] = {
    {"B01", "QR0005", "a"}, {"B02", "QR0001", "a"}, {"B03", nullptr, "a"},  {"B04", "QR0003", "a"},
    {"B05", "QR0003", "a"}, {"B06", "QR0009", "a"}, {"B07", "QR0002", "a"}, {"B08", "QR0007", "a"},
    {"B09", "QR0004", "x"}, {"B10", "QR0008", "a"}, {"B11", "QR0006", "a"},
};
// The list below in its order, worked out by hand: no number first, then
// by number, one number by key; B09 is not in the list.
const QStringList InOrder{QStringLiteral("B03"), QStringLiteral("B02"), QStringLiteral("B07"), QStringLiteral("B04"),
                          QStringLiteral("B05"), QStringLiteral("B01"), QStringLiteral("B11"), QStringLiteral("B08"),
                          QStringLiteral("B10"), QStringLiteral("B06")};
const QString List = QStringLiteral("SELECT * FROM STOREQTRKM WHERE MEMO = :MEMO ORDER BY CODE");

class BillWindowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::create(db->params(), DemoData::accountSetInfo());
        for (const Bill &b : Bills) {
            conn->exec(QStringLiteral("INSERT INTO STOREQTRKM (BILLID, CODE, BILLTYPE, MEMO) VALUES (?, ?, 7, ?)"),
                       {QLatin1String(b.id), b.code ? QVariant(QLatin1String(b.code)) : QVariant(QMetaType(QMetaType::QString)),
                        QLatin1String(b.memo)});
            // Each bill's line names its bill, so that a line shown with
            // another bill is seen.
            conn->exec(QStringLiteral("INSERT INTO STOREQTRKD (BILLID, ITEMNO, GOODSID) VALUES (?, ?, ?)"),
                       {QLatin1String(b.id), QLatin1String(b.id) + QStringLiteral("-1"),
                        QStringLiteral("G-") + QLatin1String(b.id)});
        }
        master = std::make_unique<DataSet>(conn.get(), List);
        master->setParam(QStringLiteral("MEMO"), QStringLiteral("a"));
        master->setUpdateTable(QStringLiteral("STOREQTRKM"), {QStringLiteral("BILLID")});
        master->setWriteMode(WriteMode::Cached);
        source = std::make_unique<DataSource>(master.get());
        lines = std::make_unique<DataSet>(conn.get(),
                                          QStringLiteral("SELECT * FROM STOREQTRKD WHERE BILLID = :BILLID ORDER BY ITEMNO"));
        lines->setUpdateTable(QStringLiteral("STOREQTRKD"), {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")});
        lines->setWriteMode(WriteMode::Cached);
        lines->setMasterSource(source.get());
        engine.mDataSet = master.get();
        engine.dDataSet = lines.get();
        engine.MasterTableName = QStringLiteral("STOREQTRKM");
        engine.DetailTableName = QStringLiteral("STOREQTRKD");
        engine.AConnection = conn.get();
    }

    void open(int size)
    {
        engine.billWindow().setSize(size);
        engine.OpenDataSet(master.get());
        engine.OpenDataSet(lines.get());
    }

    QString bill() const { return master->fieldValue(QStringLiteral("BILLID")).toString(); }
    // The bill shown and the goods of the line shown with it.
    std::string shown() const
    {
        return (bill() + QLatin1Char('/') + lines->fieldValue(QStringLiteral("GOODSID")).toString()).toStdString();
    }
    static std::string expected(const QString &billId) { return (billId + QStringLiteral("/G-") + billId).toStdString(); }

    GlobalScope global;
    ScriptedDialogs dialogs;
    std::unique_ptr<DataSet> master;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DataSet> lines;
    TDBOperation engine;
};

// Whatever the window's size, the moves walk the whole list in its order
// and stop at its ends, each bill with its own lines.
TEST_P(BillWindowTest, MovesWalkEveryBillOfTheListWhateverTheWindow)
{
    for (const int size : {1, 3, 4, 10, 1000}) {
        SCOPED_TRACE(size);
        master->close();
        lines->close();
        master->setSql(List);
        open(size);
        const bool whole = size > int(InOrder.size());
        // A list the window holds whole opens on its first bill, as read;
        // a longer one on its newest.
        EXPECT_EQ(shown(), expected(whole ? InOrder.first() : InOrder.last()));
        EXPECT_EQ(master->recordCount(), std::min<int>(size, int(InOrder.size())));

        engine.LastBillDouble();
        EXPECT_EQ(shown(), expected(InOrder.last()));
        std::vector<std::string> back{shown()};
        for (int i = 1; i < InOrder.size(); ++i) {
            engine.PriorBillDouble();
            back.insert(back.begin(), shown());
        }
        std::vector<std::string> want;
        for (const QString &id : InOrder)
            want.push_back(expected(id));
        EXPECT_EQ(back, want);
        engine.PriorBillDouble();
        EXPECT_EQ(shown(), expected(InOrder.first()));
        EXPECT_TRUE(master->bof());

        std::vector<std::string> forth{shown()};
        for (int i = 1; i < InOrder.size(); ++i) {
            engine.NextBillDouble();
            forth.push_back(shown());
        }
        EXPECT_EQ(forth, want);
        engine.NextBillDouble();
        EXPECT_EQ(shown(), expected(InOrder.last()));
        EXPECT_TRUE(master->eof());

        engine.FirstBillDouble();
        EXPECT_EQ(shown(), expected(InOrder.first()));
        engine.LastBillDouble();
        EXPECT_EQ(shown(), expected(InOrder.last()));
    }
}

// 刷新 reads the list again and shows its newest bill; a find opens on its
// own bills, and a find the database refuses leaves the list as it was.
TEST_P(BillWindowTest, RefreshAndFindKeepTheWindow)
{
    open(3);
    engine.FirstBillDouble();
    conn->exec(QStringLiteral("INSERT INTO STOREQTRKM (BILLID, CODE, BILLTYPE, MEMO) VALUES ('B12', 'QR0010', 7, 'a')"));
    engine.ReopenBillDouble();
    EXPECT_EQ(bill(), QStringLiteral("B12"));
    EXPECT_EQ(master->recordCount(), 3);

    engine.qryMasterSQLFIND = QStringLiteral("select * from STOREQTRKM where 1=1 and CODE <= 'QR0003' ORDER BY CODE");
    engine.qryDetailSQLFIND = QStringLiteral("SELECT * FROM STOREQTRKD WHERE BILLID = :BILLID ORDER BY ITEMNO");
    ASSERT_TRUE(engine.OpenFoundBills());
    // QR0001, QR0002, QR0003 twice: the newest three, then back to the first.
    EXPECT_EQ(shown(), expected(QStringLiteral("B05")));
    engine.FirstBillDouble();
    EXPECT_EQ(shown(), expected(QStringLiteral("B02")));

    engine.qryMasterSQLFIND = QStringLiteral("select * from STOREQTRKM where NOSUCHCOLUMN = 1 ORDER BY CODE");
    EXPECT_FALSE(engine.OpenFoundBills());
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(shown(), expected(QStringLiteral("B05")));
    engine.FirstBillDouble();
    EXPECT_EQ(shown(), expected(QStringLiteral("B02")));
}

// A text not in bill-number order is read whole, as it always was.
TEST_P(BillWindowTest, OtherListsAreReadWhole)
{
    master->setSql(QStringLiteral("SELECT * FROM STOREQTRKM WHERE MEMO = :MEMO ORDER BY BILLID"));
    open(3);
    EXPECT_EQ(master->recordCount(), 10);
    EXPECT_EQ(bill(), QStringLiteral("B01"));
}

// Every bill head a form lists has the index its window is read on.
TEST_P(BillWindowTest, EveryBillHeadHasTheListIndex)
{
    for (const BillKind &kind : BillKinds::all()) {
        if (kind.form.isEmpty() || kind.master.isEmpty())
            continue;
        SCOPED_TRACE(kind.master.toStdString());
        const QString definitions =
            conn->isPostgres()
                ? conn->scalar(QStringLiteral("SELECT string_agg(indexdef, ';') FROM pg_indexes WHERE tablename = ?"),
                               {kind.master.toLower()}).toString()
                : conn->scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'index' "
                                              "AND lower(tbl_name) = ?"), {kind.master.toLower()}).toString();
        EXPECT_TRUE(definitions.contains(QStringLiteral("COALESCE(CODE, ''))"), Qt::CaseInsensitive)
                    || definitions.contains(QStringLiteral("COALESCE(code, ''::character varying)"), Qt::CaseInsensitive))
            << definitions.toStdString();
    }
}

NORVIK_ENGINE_TESTS(BillWindowTest);

} // namespace
