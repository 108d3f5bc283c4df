#include "support/TestDatabase.h"

#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QSignalSpy>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

// A small bill: master rows M, lines DT.
class DataSetTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE M (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(20), "
                                  "FLAGPOST INTEGER, POSTMAN VARCHAR(20), AMT NUMERIC(18,4), D DATE)"));
        conn->exec(QStringLiteral("CREATE TABLE DT (ITEMNO VARCHAR(20) PRIMARY KEY, BILLID VARCHAR(20), QTY NUMERIC(18,4))"));
        seedMasters();
        for (const auto &[item, bill, qty] : {std::tuple{"I1", "B1", 1.0}, {"I2", "B1", 2.0}, {"I3", "B2", 3.0}})
            conn->exec(QStringLiteral("INSERT INTO DT (ITEMNO, BILLID, QTY) VALUES (?, ?, ?)"),
                       {QString::fromLatin1(item), QString::fromLatin1(bill), qty});
    }

    void seedMasters()
    {
        conn->exec(QStringLiteral("DELETE FROM M"));
        const QVariantList masters[] = {
            {QStringLiteral("B1"), QStringLiteral("XK001"), 0, 100.0, QStringLiteral("2016-03-05")},
            {QStringLiteral("B2"), QStringLiteral("XK002"), 0, 12.5, QStringLiteral("2016-03-06")},
            {QStringLiteral("B3"), QStringLiteral("XK003"), 1, 7.25, QStringLiteral("2016-03-07")},
        };
        for (const auto &m : masters)
            conn->exec(QStringLiteral("INSERT INTO M (BILLID, CODE, FLAGPOST, AMT, D) VALUES (?, ?, ?, ?, ?)"), m);
    }

    std::unique_ptr<DataSet> masterSet(WriteMode mode)
    {
        auto ds = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM M ORDER BY BILLID"));
        ds->setUpdateTable(QStringLiteral("M"), {QStringLiteral("BILLID")});
        ds->setWriteMode(mode);
        ds->setFieldType(QStringLiteral("D"), FieldType::Date);
        return ds;
    }

    // The lines of the master behind source.
    std::unique_ptr<DataSet> linesOf(DataSource &source)
    {
        auto lines = detailSet();
        lines->setMasterSource(&source);
        return lines;
    }

    std::unique_ptr<DataSet> detailSet()
    {
        auto ds = std::make_unique<DataSet>(conn.get(),
                                            QStringLiteral("SELECT * FROM DT WHERE BILLID = :billid ORDER BY ITEMNO"));
        ds->setUpdateTable(QStringLiteral("DT"), {QStringLiteral("ITEMNO")});
        ds->setWriteMode(WriteMode::Cached);
        return ds;
    }

    QVariant stored(const QString &sql, const QVariantList &values = {})
    {
        auto other = db->connect();
        return other->scalar(sql, values);
    }
};

TEST_P(DataSetTest, AReadThatFailsPartWayKeepsNoRows)
{
    // The third value cannot be made once the first two rows have gone out.
    const bool pg = conn->isPostgres();
    DataSet ds(conn.get(), pg ? QStringLiteral("SELECT 6 / (N - CAST(:k AS INTEGER)) AS X FROM (VALUES (1), (3), (2), (4)) AS V(N)")
                              : QStringLiteral("SELECT json(J) AS X FROM (SELECT '1' AS J UNION ALL SELECT '2' "
                                               "UNION ALL SELECT :k UNION ALL SELECT '4')"));
    const QVariant good = pg ? QVariant(9) : QVariant(QStringLiteral("3"));
    const QVariant bad = pg ? QVariant(2) : QVariant(QStringLiteral("not json"));
    ds.setParam(QStringLiteral("k"), bad);
    EXPECT_THROW(ds.open(), SqlError);
    EXPECT_FALSE(ds.isActive());
    EXPECT_EQ(ds.recordCount(), 0);

    // A refresh that fails keeps the rows shown before it.
    ds.setParam(QStringLiteral("k"), good);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 4);
    ds.setParam(QStringLiteral("k"), bad);
    EXPECT_THROW(ds.refresh(), SqlError);
    EXPECT_TRUE(ds.isActive());
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM M")).toInt(), 3);
}

TEST_P(DataSetTest, StateTransitions)
{
    enum Cmd { Open, Close, Append, Insert, Edit, Post, Cancel, Delete, Next, Refresh };
    const std::map<Cmd, std::function<void(DataSet &)>> run = {
        {Open, [](DataSet &ds) { ds.open(); }},       {Close, [](DataSet &ds) { ds.close(); }},
        {Append, [](DataSet &ds) { ds.append(); }},   {Insert, [](DataSet &ds) { ds.insert(); }},
        {Edit, [](DataSet &ds) { ds.edit(); }},       {Post, [](DataSet &ds) { ds.post(); }},
        {Cancel, [](DataSet &ds) { ds.cancel(); }},   {Delete, [](DataSet &ds) { ds.deleteRecord(); }},
        {Next, [](DataSet &ds) { ds.next(); }},       {Refresh, [](DataSet &ds) { ds.refresh(); }},
    };
    using S = DataSetState;
    const int Err = -1;
    struct Case { S from; Cmd cmd; S to; int count; };     // count Err: DatabaseError, state unchanged
    const Case cases[] = {
        {S::Inactive, Open, S::Browse, 3},   {S::Inactive, Close, S::Inactive, 0},
        {S::Inactive, Append, S::Inactive, Err}, {S::Inactive, Edit, S::Inactive, Err},
        {S::Inactive, Post, S::Inactive, Err},   {S::Inactive, Delete, S::Inactive, Err},
        {S::Inactive, Next, S::Inactive, Err},   {S::Inactive, Refresh, S::Inactive, Err},
        {S::Browse, Open, S::Browse, 3},     {S::Browse, Close, S::Inactive, 0},
        {S::Browse, Append, S::Insert, 4},   {S::Browse, Insert, S::Insert, 4},
        {S::Browse, Edit, S::Edit, 3},       {S::Browse, Post, S::Browse, Err},
        {S::Browse, Cancel, S::Browse, 3},   {S::Browse, Delete, S::Browse, 2},
        {S::Browse, Next, S::Browse, 3},     {S::Browse, Refresh, S::Browse, 3},
        {S::Edit, Open, S::Edit, 3},         {S::Edit, Close, S::Inactive, 0},
        {S::Edit, Append, S::Insert, 4},     {S::Edit, Insert, S::Insert, 4},
        {S::Edit, Edit, S::Edit, 3},         {S::Edit, Post, S::Browse, 3},
        {S::Edit, Cancel, S::Browse, 3},     {S::Edit, Delete, S::Browse, 2},
        {S::Edit, Next, S::Browse, 3},       {S::Edit, Refresh, S::Browse, 3},
        {S::Insert, Open, S::Insert, 4},     {S::Insert, Close, S::Inactive, 0},
        {S::Insert, Append, S::Insert, 5},   {S::Insert, Insert, S::Insert, 5},
        {S::Insert, Edit, S::Insert, 4},     {S::Insert, Post, S::Browse, 4},
        {S::Insert, Cancel, S::Browse, 3},   {S::Insert, Delete, S::Browse, 3},
        {S::Insert, Next, S::Browse, 4},     {S::Insert, Refresh, S::Browse, 4},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " command " << int(c.cmd));
        seedMasters();
        auto ds = masterSet(WriteMode::Immediate);
        ds->afterInsert = [&serial](DataSet &d) {
            d.setFieldValue(QStringLiteral("BILLID"), QStringLiteral("N%1").arg(++serial));
        };
        if (c.from != S::Inactive)
            ds->open();
        if (c.from == S::Edit) {
            ds->edit();
            ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("changed"));
        }
        if (c.from == S::Insert)
            ds->append();
        if (c.count == Err) {
            EXPECT_THROW(run.at(c.cmd)(*ds), DatabaseError);
            EXPECT_EQ(ds->state(), c.from);
        } else {
            run.at(c.cmd)(*ds);
            EXPECT_EQ(ds->state(), c.to);
            EXPECT_EQ(ds->recordCount(), c.count);
        }
    }
}

TEST_P(DataSetTest, CursorFollowsDelphiRules)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    EXPECT_TRUE(ds->bof());
    EXPECT_FALSE(ds->eof());
    ds->last();
    EXPECT_TRUE(ds->eof());
    ds->next();                                 // stays on the last row
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->recNo(), 2);
    ds->first();
    EXPECT_FALSE(ds->eof());
    ds->prior();
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->recNo(), 0);

    ds->deleteRecord();                         // to the next row
    EXPECT_EQ(ds->fieldValue(QStringLiteral("billid")).toString(), QStringLiteral("B2"));
    ds->last();
    ds->deleteRecord();                         // at the end: to the prior row
    EXPECT_EQ(ds->fieldValue(QStringLiteral("BILLID")).toString(), QStringLiteral("B2"));
    ds->deleteRecord();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->eof() && ds->bof());
    EXPECT_THROW(ds->deleteRecord(), DatabaseError);

    ds->edit();                                 // on an empty dataset: appends
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->recordCount(), 1);
    ds->cancel();
    EXPECT_TRUE(ds->isEmpty());
}

TEST_P(DataSetTest, EventsAndAbortingHandlers)
{
    auto ds = masterSet(WriteMode::Immediate);
    QStringList log;
    ds->beforePost = [&](DataSet &) { log << QStringLiteral("beforePost"); };
    ds->afterPost = [&](DataSet &) { log << QStringLiteral("afterPost"); };
    ds->open();
    ds->edit();
    ds->post();                                 // unchanged: nothing written, events still run
    EXPECT_EQ(log, (QStringList{QStringLiteral("beforePost"), QStringLiteral("afterPost")}));

    ds->beforePost = [](DataSet &) { throw DatabaseError(QStringLiteral("no")); };
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("X"));
    EXPECT_THROW(ds->post(), DatabaseError);
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(ds->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("X"));
    ds->cancel();
    EXPECT_EQ(ds->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("XK001"));

    ds->beforeScroll = [](DataSet &) { throw DatabaseError(QStringLiteral("stay")); };
    EXPECT_THROW(ds->next(), DatabaseError);
    EXPECT_EQ(ds->recNo(), 0);
}

TEST_P(DataSetTest, BatchWritesOnlyChangedColumnsAndReportsLostUpdates)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    // Another workstation posts the bill behind our back.
    auto other = db->connect();
    other->exec(QStringLiteral("UPDATE M SET FLAGPOST = 1 WHERE BILLID = 'B1'"));
    ds->edit();
    ds->setFieldValue(QStringLiteral("POSTMAN"), QStringLiteral("li"));
    ds->post();
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Modified);
    ds->applyUpdates();
    EXPECT_FALSE(ds->hasPendingUpdates());
    EXPECT_EQ(stored(QStringLiteral("SELECT FLAGPOST FROM M WHERE BILLID = 'B1'")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT POSTMAN FROM M WHERE BILLID = 'B1'")).toString(), QStringLiteral("li"));

    // A row deleted by someone else: the update must not pass as success.
    other->exec(QStringLiteral("DELETE FROM M WHERE BILLID = 'B2'"));
    ds->next();
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("gone"));
    ds->post();
    EXPECT_THROW(ds->applyUpdates(), DatabaseError);
    EXPECT_EQ(ds->pendingUpdateCount(), 1);
}

TEST_P(DataSetTest, RolledBackSendStaysPendingAndResends)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("E1"));
    ds->next();                                 // posts
    ds->deleteRecord();                         // B2
    ds->append();
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    ds->post();
    ASSERT_EQ(ds->pendingUpdateCount(), 3);

    conn->beginTransaction();
    ds->applyUpdates();
    conn->rollback();
    EXPECT_EQ(ds->pendingUpdateCount(), 3);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM M")).toInt(), 3);

    // Re-sent after a savepoint rollback: the same rows again, no duplicate.
    conn->beginTransaction();
    const QString sp = conn->savepoint();
    ds->applyUpdates();
    conn->rollbackToSavepoint(sp);
    ds->applyUpdates();
    // Edited again after the send: stays pending, measured against what was sent.
    ASSERT_TRUE(ds->locate(QStringLiteral("BILLID"), QStringLiteral("B9")));
    ds->edit();
    ds->setFieldValue(QStringLiteral("POSTMAN"), QStringLiteral("wang"));
    ds->post();
    conn->commit();
    EXPECT_EQ(ds->pendingUpdateCount(), 1);
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(stored(QStringLiteral("SELECT CODE FROM M WHERE BILLID = 'B1'")).toString(), QStringLiteral("E1"));
    EXPECT_FALSE(stored(QStringLiteral("SELECT 1 FROM M WHERE BILLID = 'B2'")).isValid());
    EXPECT_TRUE(stored(QStringLiteral("SELECT POSTMAN FROM M WHERE BILLID = 'B9'")).isNull());
    ds->applyUpdates();
    EXPECT_FALSE(ds->hasPendingUpdates());
    EXPECT_EQ(stored(QStringLiteral("SELECT POSTMAN FROM M WHERE BILLID = 'B9'")).toString(), QStringLiteral("wang"));
}

TEST_P(DataSetTest, FailedDetailBatchKeepsMasterAndDetailPending)
{
    auto master = masterSet(WriteMode::Cached);
    DataSource source(master.get());
    auto lines = linesOf(source);
    master->open();
    master->append();
    master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    master->post();
    lines->append();
    lines->setFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("I1"));   // taken
    lines->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    lines->post();

    auto save = [&] {
        TransactionScope tx(*conn);
        master->applyUpdates();
        lines->applyUpdates();
        tx.commit();
    };
    EXPECT_THROW(save(), DuplicateKeyError);
    EXPECT_EQ(master->pendingUpdateCount(), 1);
    EXPECT_EQ(lines->pendingUpdateCount(), 1);
    EXPECT_FALSE(stored(QStringLiteral("SELECT 1 FROM M WHERE BILLID = 'B9'")).isValid());

    lines->edit();
    lines->setFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("I9"));
    lines->post();
    save();
    EXPECT_FALSE(master->hasPendingUpdates());
    EXPECT_FALSE(lines->hasPendingUpdates());
    EXPECT_EQ(stored(QStringLiteral("SELECT BILLID FROM DT WHERE ITEMNO = 'I9'")).toString(), QStringLiteral("B9"));
}

TEST_P(DataSetTest, ImmediateModeWritesAtOnceAndKeepsTheRowOnFailure)
{
    auto ds = masterSet(WriteMode::Immediate);
    ds->open();
    ds->append();
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B1"));      // taken
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("NEW"));
    EXPECT_THROW(ds->post(), DuplicateKeyError);
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("NEW"));
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B7"));
    ds->post();
    EXPECT_FALSE(ds->hasPendingUpdates());
    EXPECT_EQ(stored(QStringLiteral("SELECT CODE FROM M WHERE BILLID = 'B7'")).toString(), QStringLiteral("NEW"));

    db->connect()->exec(QStringLiteral("DELETE FROM M WHERE BILLID = 'B1'"));
    ds->first();
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("lost"));
    EXPECT_THROW(ds->post(), DatabaseError);
    EXPECT_EQ(ds->state(), DataSetState::Edit);

    ds->cancel();
    ds->last();
    ds->deleteRecord();
    EXPECT_FALSE(stored(QStringLiteral("SELECT 1 FROM M WHERE BILLID = 'B7'")).isValid());
}

TEST_P(DataSetTest, CancelUpdatesRestoresEveryRow)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("changed"));
    ds->post();
    ds->next();
    ds->deleteRecord();
    ds->append();
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    ds->post();
    ds->cancelUpdates();
    EXPECT_FALSE(ds->hasPendingUpdates());
    ASSERT_EQ(ds->recordCount(), 3);
    const QStringList expected{QStringLiteral("XK001"), QStringLiteral("XK002"), QStringLiteral("XK003")};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(ds->rowValue(r, ds->fieldByName(QStringLiteral("CODE"))->index()).toString(), expected[r]);
}

TEST_P(DataSetTest, ReadOnlyWithoutUpdateTable)
{
    DataSet ds(conn.get(), QStringLiteral("SELECT M.BILLID, COUNT(DT.ITEMNO) AS N FROM M LEFT JOIN DT ON DT.BILLID = M.BILLID "
                                          "GROUP BY M.BILLID ORDER BY M.BILLID"));
    ds.setWriteMode(WriteMode::Cached);
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("n"))->asInteger(), 2);
    EXPECT_THROW(ds.edit(), DatabaseError);
    EXPECT_THROW(ds.append(), DatabaseError);
    EXPECT_THROW(ds.deleteRecord(), DatabaseError);
    ds.setReadOnly(false);
    ds.edit();
    ds.setFieldValue(QStringLiteral("N"), 5);
    ds.post();
    EXPECT_EQ(ds.fieldValue(QStringLiteral("N")).toInt(), 5);
    EXPECT_THROW(ds.applyUpdates(), DatabaseError);
}

TEST_P(DataSetTest, CalculatedFields)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->addCalculatedField(QStringLiteral("DOUBLED"), FieldType::Float);
    int calls = 0;
    ds->onCalcFields = [&calls](DataSet &d) {
        ++calls;
        EXPECT_EQ(d.state(), DataSetState::CalcFields);
        d.setFieldValue(QStringLiteral("DOUBLED"), d.fieldByName(QStringLiteral("AMT"))->asFloat() * 2);
    };
    ds->open();
    EXPECT_EQ(calls, 3);
    EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("doubled"))->asFloat(), 200.0);
    EXPECT_DOUBLE_EQ(ds->rowValue(1, ds->fieldByName(QStringLiteral("DOUBLED"))->index()).toDouble(), 25.0);
    ds->edit();
    ds->setFieldValue(QStringLiteral("AMT"), 3.5);
    EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("DOUBLED"))->asFloat(), 7.0);
    ds->post();
    ds->applyUpdates();                         // the calculated column is never sent
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT AMT FROM M WHERE BILLID = 'B1'")).toDouble(), 3.5);

    ds->onCalcFields = [](DataSet &d) { d.setFieldValue(QStringLiteral("CODE"), QStringLiteral("x")); };
    ds->edit();
    EXPECT_THROW(ds->setFieldValue(QStringLiteral("AMT"), 1), DatabaseError);
}

// The calculated fields of a read row are worked out on that row's own
// cells, whichever row the cursor is on: each starts empty (a name set
// only under a condition goes when the condition no longer holds), reads
// back what it wrote at its scale, and a pass over the rows that keeps
// them builds on what they hold.
TEST_P(DataSetTest, EachRowsCalculatedFieldsAreWorkedOutOnItsOwnCells)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->addCalculatedDecimal(QStringLiteral("HALF"), 2);
    ds->addCalculatedField(QStringLiteral("BIG"), FieldType::String, 10);
    QStringList seen;
    ds->onCalcFields = [&seen](DataSet &d) {
        Field *half = d.fieldByName(QStringLiteral("HALF"));
        Field *big = d.fieldByName(QStringLiteral("BIG"));
        EXPECT_TRUE(half->isNull());
        EXPECT_TRUE(big->isNull());
        seen << d.fieldByName(QStringLiteral("BILLID"))->asString();
        const Decimal amount = d.fieldByName(QStringLiteral("AMT"))->asDecimal();
        half->setAsDecimal(Decimal::fromUnits(amount.units() / 2));
        if (amount > Decimal(50))
            big->setAsString(QStringLiteral("big"));
        // Read back as kept: at two decimals.
        seen << half->asDecimal().toString();
    };
    ds->open();
    // 100 / 2 = 50; 12.5 / 2 = 6.25; 7.25 / 2 = 3.625 -> 3.63 half up.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("B1"), QStringLiteral("50"), QStringLiteral("B2"), QStringLiteral("6.25"),
                                 QStringLiteral("B3"), QStringLiteral("3.63")}));
    const int half = ds->fieldByName(QStringLiteral("HALF"))->index();
    const int big = ds->fieldByName(QStringLiteral("BIG"))->index();
    const struct
    {
        const char *half;
        const char *big;    // nullptr: none
    } rows[] = {{"50", "big"}, {"6.25", nullptr}, {"3.63", nullptr}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Decimal::fromVariant(ds->rowExactValue(r, half)).toString(), QLatin1String(rows[r].half)) << r;
        EXPECT_EQ(ds->rowValue(r, big).isNull(), rows[r].big == nullptr) << r;
    }
    EXPECT_EQ(ds->rowValue(0, big).toString(), QStringLiteral("big"));

    // Posted at 10, the first row is no longer big.
    ds->first();
    ds->edit();
    ds->setFieldValue(QStringLiteral("AMT"), 10);
    ds->post();
    EXPECT_EQ(Decimal::fromVariant(ds->rowExactValue(0, half)), Decimal(5));
    EXPECT_TRUE(ds->rowValue(0, big).isNull());

    // Passes that keep what the rows hold build on it, row by row.
    ds->setRecNo(2);
    for (int pass = 0; pass < 2; ++pass)
        ds->calcEachRow([](DataSet &d) {
            Field *f = d.fieldByName(QStringLiteral("BIG"));
            f->setAsString(f->asString() + d.fieldByName(QStringLiteral("BILLID"))->asString());
        });
    const char *built[] = {"B1B1", "B2B2", "B3B3"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(ds->rowValue(r, big).toString(), QLatin1String(built[r])) << r;
    EXPECT_EQ(ds->recNo(), 2);
}

// A report row takes its names from a look-up list by key: long keys and
// short ones, a key met twice (its first row answers), a text longer than
// the calculated field (cut to it), a null and an empty text.
TEST_P(DataSetTest, ReportRowsCopyNamesFromALookUpByKey)
{
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, K VARCHAR(40), NAME VARCHAR(40), NOTE VARCHAR(10))"));
    const QVariantList rows[] = {
        {1, QStringLiteral("HRB400E-12mm-9m-XY"), QStringLiteral("螺纹钢甲"), QStringLiteral("abcdefgh")},
        {2, QStringLiteral("HRB400E-12mm-9m-XZ"), QStringLiteral("螺纹钢乙"), QVariant()},
        {3, QStringLiteral("G01"), QStringLiteral("盘螺"), QString(QLatin1String(""))},
        {4, QStringLiteral("HRB400E-12mm-9m-XY"), QStringLiteral("重复"), QStringLiteral("x")},
        {5, QStringLiteral("G01"), QStringLiteral("重复"), QStringLiteral("y")},
    };
    for (const QVariantList &r : rows)
        conn->exec(QStringLiteral("INSERT INTO L (ID, K, NAME, NOTE) VALUES (?, ?, ?, ?)"), r);
    DataSet lookup(conn.get(), QStringLiteral("SELECT * FROM L ORDER BY ID"));
    lookup.open();
    const QList<Field *> key{lookup.fieldByName(QStringLiteral("K"))};
    const struct
    {
        const char *key;
        int row;
    } finds[] = {{"HRB400E-12mm-9m-XY", 0}, {"HRB400E-12mm-9m-XZ", 1}, {"G01", 2},
                 {"HRB400E-12mm-9m-XX", -1}, {"G0", -1}, {"", -1}};
    for (const auto &f : finds)
        EXPECT_EQ(lookup.findRow(key, {QString::fromUtf8(f.key)}), f.row) << f.key;

    DataSet report(conn.get(), QStringLiteral("SELECT ID, K FROM L ORDER BY ID"));
    report.addCalculatedField(QStringLiteral("NAME"), FieldType::String, 100);
    report.addCalculatedField(QStringLiteral("NOTE"), FieldType::String, 4);
    const int name = lookup.fieldByName(QStringLiteral("NAME"))->index();
    const int note = lookup.fieldByName(QStringLiteral("NOTE"))->index();
    report.onCalcFields = [&](DataSet &row) {
        const int r = lookup.findRow(key, {row.fieldByName(QStringLiteral("K"))->value()});
        lookup.prefetchCells(r, {name, note});
        row.copyValue(row.fieldByName(QStringLiteral("NAME")), lookup, r, name);
        row.copyValue(row.fieldByName(QStringLiteral("NOTE")), lookup, r, note);
    };
    report.open();
    const struct
    {
        const char *name;
        const char *note;      // nullptr: null
    } shown[] = {{"螺纹钢甲", "abcd"}, {"螺纹钢乙", nullptr}, {"盘螺", ""}, {"螺纹钢甲", "abcd"}, {"盘螺", ""}};
    ASSERT_EQ(report.recordCount(), 5);
    const int noteShown = report.fieldByName(QStringLiteral("NOTE"))->index();
    for (int r = 0; r < 5; ++r) {
        report.setRecNo(r);
        EXPECT_EQ(report.fieldByName(QStringLiteral("NAME"))->asString(), QString::fromUtf8(shown[r].name)) << r;
        EXPECT_EQ(report.fieldByName(QStringLiteral("NOTE"))->isNull(), shown[r].note == nullptr) << r;
        EXPECT_EQ(report.rowDisplayText(r, noteShown), QString::fromUtf8(shown[r].note ? shown[r].note : "")) << r;
    }
}

// A look-up list keeps the values fill-ins made of its rows for the fills
// after: each field's own (its scale, the take named), and none once a row
// of the list changes or while one is being edited. 1.23456 at four
// decimals is 1.2346, at two 1.23; twice at three 2.469.
TEST_P(DataSetTest, ALookUpKeepsWhatItsFillsMadeUntilItsRowsChange)
{
    conn->exec(QStringLiteral("CREATE TABLE R (ID VARCHAR(10) PRIMARY KEY, RATE NUMERIC(18,6))"));
    conn->exec(QStringLiteral("INSERT INTO R (ID, RATE) VALUES ('A', 1.23456)"));
    conn->exec(QStringLiteral("INSERT INTO R (ID, RATE) VALUES ('B', 2)"));
    DataSet list(conn.get(), QStringLiteral("SELECT ID, RATE FROM R ORDER BY ID"));
    list.setUpdateTable(QStringLiteral("R"), {QStringLiteral("ID")});
    list.open();
    int twiceMade = 0;
    const auto twice = [&twiceMade](const QVariant &v) {
        ++twiceMade;
        const Decimal d = Decimal::fromVariant(v);
        return QVariant::fromValue(d + d);
    };
    DataSet report(conn.get(), QStringLiteral("SELECT ID FROM R ORDER BY ID"));
    report.addCalculatedDecimal(QStringLiteral("R4"), 4);
    report.addCalculatedDecimal(QStringLiteral("R2"), 2);
    report.addCalculatedDecimal(QStringLiteral("TWICE"), 3);
    report.onCalcFields = [](DataSet &) {};
    report.onCalcColumns = [&](DataSet &rows) {
        const int rate = list.fieldByName(QStringLiteral("RATE"))->index();
        rows.fillColumns({rows.fieldByName(QStringLiteral("ID"))}, list, {list.fieldByName(QStringLiteral("ID"))},
                         {{rows.fieldByName(QStringLiteral("R4")), rate, nullptr},
                          {rows.fieldByName(QStringLiteral("R2")), rate, nullptr},
                          {rows.fieldByName(QStringLiteral("TWICE")), rate, twice, QStringLiteral("twice")}});
    };
    const auto shown = [&report](const char *field) {
        QStringList values;
        const int at = report.fieldByName(QLatin1String(field))->index();
        for (int r = 0; r < report.recordCount(); ++r)
            values << Decimal::fromVariant(report.rowExactValue(r, at)).toString();
        return values.join(QLatin1Char(' '));
    };
    const auto expectShown = [&](const char *r4, const char *r2, const char *doubled) {
        EXPECT_EQ(shown("R4"), QLatin1String(r4));
        EXPECT_EQ(shown("R2"), QLatin1String(r2));
        EXPECT_EQ(shown("TWICE"), QLatin1String(doubled));
    };
    report.open();
    expectShown("1.2346 2", "1.23 2", "2.469 4");
    EXPECT_EQ(twiceMade, 2);
    report.refresh();
    expectShown("1.2346 2", "1.23 2", "2.469 4");
    EXPECT_EQ(twiceMade, 2);

    // A row of the list changed: made again.
    ASSERT_TRUE(list.locate(QStringLiteral("ID"), QStringLiteral("A")));
    list.edit();
    list.fieldByName(QStringLiteral("RATE"))->setAsDecimal(*Decimal::parse(u"2.5"));
    list.post();
    report.refresh();
    expectShown("2.5 2", "2.5 2", "5 4");
    EXPECT_EQ(twiceMade, 4);

    // While a row is edited the fills read it as it stands, and keep none
    // of it: cancelled, the row is read as stored.
    list.edit();
    list.fieldByName(QStringLiteral("RATE"))->setAsDecimal(Decimal(7));
    report.refresh();
    EXPECT_EQ(shown("R2"), QStringLiteral("7 2"));
    list.cancel();
    report.refresh();
    expectShown("2.5 2", "2.5 2", "5 4");
}

// A copy declared as the number itself, a null as 0, fills from the list's
// cells: a number at the field's scale as it is, a null as 0, any other
// number through the take (once, kept for the fills after), rounded to the
// field's decimals (half up, a negative half toward zero: -0.005 at two is
// 0). A row whose key the list lacks keeps nothing; while the list is
// edited the take serves every row.
TEST_P(DataSetTest, ANumberOrZeroCopyFillsFromTheListsCells)
{
    conn->exec(QStringLiteral("CREATE TABLE R (ID VARCHAR(10) PRIMARY KEY, RATE NUMERIC(18,6))"));
    conn->exec(QStringLiteral("INSERT INTO R (ID, RATE) VALUES ('A', 1.23), ('B', 1.23456), ('C', NULL), ('D', -0.005)"));
    conn->exec(QStringLiteral("CREATE TABLE L (ID VARCHAR(10))"));
    conn->exec(QStringLiteral("INSERT INTO L (ID) VALUES ('A'), ('B'), ('C'), ('D'), ('E')"));
    DataSet list(conn.get(), QStringLiteral("SELECT ID, RATE FROM R ORDER BY ID"));
    list.setUpdateTable(QStringLiteral("R"), {QStringLiteral("ID")});
    list.open();
    int taken = 0;
    const auto numberOrZero = [&taken](const QVariant &v) {
        ++taken;
        return v.isNull() ? QVariant(0) : v;
    };
    DataSet report(conn.get(), QStringLiteral("SELECT ID FROM L ORDER BY ID"));
    report.addCalculatedDecimal(QStringLiteral("R2"), 2);
    report.addCalculatedDecimal(QStringLiteral("R4"), 4);
    report.onCalcFields = [](DataSet &) {};
    report.onCalcColumns = [&](DataSet &rows) {
        const int rate = list.fieldByName(QStringLiteral("RATE"))->index();
        rows.fillColumns({rows.fieldByName(QStringLiteral("ID"))}, list, {list.fieldByName(QStringLiteral("ID"))},
                         {{rows.fieldByName(QStringLiteral("R2")), rate, numberOrZero, QStringLiteral("n"), true},
                          {rows.fieldByName(QStringLiteral("R4")), rate, numberOrZero, QStringLiteral("n"), true}});
    };
    const auto shown = [&report](const char *field) {
        QStringList values;
        const int at = report.fieldByName(QLatin1String(field))->index();
        for (int r = 0; r < report.recordCount(); ++r) {
            const QVariant v = report.rowExactValue(r, at);
            values << (v.isNull() ? QStringLiteral("-")
                       : v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toString()
                                                                        : QStringLiteral("not exact"));
        }
        return values.join(QLatin1Char(' '));
    };
    report.open();
    EXPECT_EQ(shown("R2"), QStringLiteral("1.23 1.23 0 0 -"));
    EXPECT_EQ(shown("R4"), QStringLiteral("1.23 1.2346 0 -0.005 -"));
    // B at both scales and D at two need the take; the rest do not, nor
    // does a null of either engine (SQLite's comes untyped, PostgreSQL's
    // typed as its column).
    EXPECT_EQ(taken, 3);
    // What the take made is kept for the fills after.
    const int made = taken;
    report.refresh();
    EXPECT_EQ(shown("R4"), QStringLiteral("1.23 1.2346 0 -0.005 -"));
    EXPECT_EQ(taken, made);

    list.edit();
    report.refresh();
    EXPECT_EQ(shown("R2"), QStringLiteral("1.23 1.23 0 0 -"));
    EXPECT_EQ(shown("R4"), QStringLiteral("1.23 1.2346 0 -0.005 -"));
    list.cancel();
}

// A text column written over the rows at once, by each row's place in a
// list of names or as a text per row, holds in each row what setAsString()
// in onCalcFields writes there: a Chinese name, an empty text apart from a
// null one, a name longer than the field cut to its size; a row named by
// no place keeps what it had.
TEST_P(DataSetTest, ATextColumnWrittenByPlaceHoldsWhatEachRowWouldBeGiven)
{
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY)"));
    for (int id = 0; id < 12; ++id)
        conn->execCommand(QStringLiteral("INSERT INTO L (ID) VALUES (?)"), {id});
    const QStringList names{QStringLiteral("螺纹钢"), QString(QLatin1String("")), QString(),
                            QStringLiteral("HRB400E 螺纹钢"), QStringLiteral("螺纹钢")};
    // Row ID's place in `names`; -1: none.
    const std::vector<int> which{0, 0, 1, 2, 3, 4, -1, 3, 0, 2, 1, 4};
    const auto report = [&](const char *how) {
        auto ds = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT ID FROM L ORDER BY ID"));
        ds->addCalculatedField(QStringLiteral("NAME"), FieldType::String, 6);
        const QString way = QLatin1String(how);
        if (way == QLatin1String("row")) {
            ds->onCalcFields = [&](DataSet &row) {
                const int place = which[size_t(row.fieldByName(QStringLiteral("ID"))->asInteger())];
                if (place >= 0)
                    row.fieldByName(QStringLiteral("NAME"))->setAsString(names[place]);
            };
        } else {
            ds->onCalcColumns = [&, way](DataSet &rows) {
                Field *name = rows.fieldByName(QStringLiteral("NAME"));
                if (way == QLatin1String("place")) {
                    rows.setTextColumn(name, names, which);
                    return;
                }
                // A text per row: the rows of a place share its copy, as a
                // column of a few names is made; a row of no place holds
                // what the rows around it do not.
                std::vector<QString> texts;
                for (const int place : which)
                    texts.push_back(place >= 0 ? names[place] : QStringLiteral("无"));
                rows.setTextColumn(name, texts);
            };
        }
        ds->open();
        return ds;
    };
    const auto byRow = report("row");
    const auto byPlace = report("place");
    const auto byText = report("text");
    ASSERT_EQ(byRow->recordCount(), 12);
    ASSERT_EQ(byPlace->recordCount(), 12);
    ASSERT_EQ(byText->recordCount(), 12);
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        const QVariant want = byRow->rowValue(r, 1);
        for (const DataSet *ds : {byPlace.get(), byText.get()}) {
            if (ds == byText.get() && which[size_t(r)] < 0)
                continue;
            const QVariant got = ds->rowValue(r, 1);
            EXPECT_EQ(got.typeId(), want.typeId());
            EXPECT_EQ(got.isNull(), want.isNull());
            EXPECT_EQ(got.toString(), want.toString());
            EXPECT_EQ(got.toString().isNull(), want.toString().isNull());
        }
    }
    // Worked out by hand: the long name cut to six characters; the row of
    // no place has no text.
    EXPECT_EQ(byPlace->rowValue(4, 1).toString(), QStringLiteral("HRB400"));
    EXPECT_EQ(byPlace->rowValue(0, 1).toString(), QStringLiteral("螺纹钢"));
    EXPECT_TRUE(byPlace->rowValue(6, 1).toString().isEmpty());
    EXPECT_EQ(byText->rowValue(6, 1).toString(), QStringLiteral("无"));
}

TEST_P(DataSetTest, MasterDetailFollowsAndRefusesToDropPendingLines)
{
    auto master = masterSet(WriteMode::Cached);
    DataSource source(master.get());
    auto lines = linesOf(source);
    master->open();
    ASSERT_TRUE(lines->isActive());
    EXPECT_EQ(lines->recordCount(), 2);
    master->next();
    EXPECT_EQ(lines->recordCount(), 1);

    lines->edit();
    lines->setFieldValue(QStringLiteral("QTY"), 9);
    lines->post();
    EXPECT_THROW(master->next(), DatabaseError);
    EXPECT_EQ(master->recNo(), 1);
    master->edit();
    EXPECT_THROW(master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("BX")), DatabaseError);
    EXPECT_EQ(master->fieldValue(QStringLiteral("BILLID")).toString(), QStringLiteral("B2"));
    master->setFieldValue(QStringLiteral("CODE"), QStringLiteral("ok"));     // not a linked field
    master->cancel();
    EXPECT_EQ(lines->pendingUpdateCount(), 1);

    lines->cancelUpdates();
    master->next();
    EXPECT_TRUE(lines->isEmpty());

    // Lines of a new bill that is cancelled vanish with it.
    master->append();
    master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    master->post();
    lines->append();
    lines->setFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("I9"));
    lines->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    lines->post();
    master->disableControls();                  // as the bill commands do
    master->deleteRecord();
    master->enableControls();
    EXPECT_FALSE(lines->hasPendingUpdates());
    EXPECT_FALSE(master->hasPendingUpdates());

    master->close();
    EXPECT_FALSE(lines->isActive());
    master->open();
    EXPECT_EQ(lines->recordCount(), 2);

    // Deleting a stored bill: its line deletes stay pending until saved,
    // then the lines follow the master's new row.
    for (lines->first(); !lines->eof();)
        lines->deleteRecord();
    master->deleteRecord();
    EXPECT_EQ(lines->pendingUpdateCount(), 2);
    {
        TransactionScope tx(*conn);
        master->applyUpdates();
        lines->applyUpdates();
        tx.commit();
    }
    EXPECT_FALSE(lines->hasPendingUpdates());
    EXPECT_EQ(lines->fieldValue(QStringLiteral("ITEMNO")).toString(), QStringLiteral("I3"));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM DT WHERE BILLID = 'B1'")).toInt(), 0);
    lines->close();                             // explicit close drops the cache
    EXPECT_FALSE(lines->isActive());
}

TEST_P(DataSetTest, ParametersBindByNameIgnoringCase)
{
    DataSet ds(conn.get(), QStringLiteral("SELECT BILLID, ':not' AS T FROM M WHERE (BILLID = :Bill OR CODE = :code) "
                                          "AND FLAGPOST = :flag AND AMT > CAST(:flag AS INTEGER) ORDER BY BILLID"));
    EXPECT_EQ(ds.paramNames(), (QStringList{QStringLiteral("Bill"), QStringLiteral("code"), QStringLiteral("flag")}));
    ds.setParam(QStringLiteral("BILL"), QStringLiteral("B1"));
    ds.setParam(QStringLiteral(":CODE"), QStringLiteral("XK002"));
    ds.setParam(QStringLiteral("Flag"), 0);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldValue(QStringLiteral("T")).toString(), QStringLiteral(":not"));
    EXPECT_THROW(ds.setSql(QStringLiteral("SELECT 1")), DatabaseError);
    ds.setParam(QStringLiteral("bill"), QStringLiteral("B3"));
    ds.setParam(QStringLiteral("flag"), 1);
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_P(DataSetTest, DataSourceRelaysAndAutoEdits)
{
    auto ds = masterSet(WriteMode::Cached);
    DataSource source(ds.get());
    QSignalSpy changes(&source, &DataSource::dataChanged);
    QSignalSpy states(&source, &DataSource::stateChanged);
    ds->open();
    QStringList changed;
    ds->fieldByName(QStringLiteral("CODE"))->onChange = [&](Field &f) { changed << f.asString(); };

    source.setAutoEdit(false);
    EXPECT_FALSE(source.edit());
    source.setAutoEdit(true);
    EXPECT_TRUE(source.edit());
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    changes.clear();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("K"));
    EXPECT_EQ(changed, QStringList{QStringLiteral("K")});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<Field *>(), ds->fieldByName(QStringLiteral("CODE")));

    source.setEnabled(false);
    changes.clear();
    states.clear();
    ds->next();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(states.count(), 0);
    source.setEnabled(true);
    ds->next();
    EXPECT_GE(changes.count(), 1);
}

TEST_P(DataSetTest, BookmarksLocateAndDisableControls)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    EXPECT_TRUE(ds->locate(QStringLiteral("billid;code"), {QStringLiteral("B2"), QStringLiteral("XK002")}));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_FALSE(ds->locate(QStringLiteral("BILLID;CODE"), {QStringLiteral("B2"), QStringLiteral("XK003")}));
    EXPECT_TRUE(ds->locate(QStringLiteral("CODE"), QStringLiteral("xk00"),
                           LocateOption::CaseInsensitive | LocateOption::PartialKey));
    EXPECT_EQ(ds->recNo(), 0);

    ds->last();
    const DataSet::Bookmark mark = ds->bookmark();
    ds->first();
    ds->insert();                               // shifts the marked row
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("A0"));
    ds->post();
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->fieldValue(QStringLiteral("BILLID")).toString(), QStringLiteral("B3"));
    ds->deleteRecord();
    EXPECT_FALSE(ds->bookmarkValid(mark));
    EXPECT_THROW(ds->gotoBookmark(mark), DatabaseError);

    QSignalSpy resets(ds.get(), &DataSet::rowsReset);
    QSignalSpy moves(ds.get(), &DataSet::currentRowChanged);
    ds->disableControls();
    ds->disableControls();
    for (ds->first(); !ds->eof(); ds->next()) {
    }
    ds->enableControls();
    EXPECT_EQ(resets.count(), 0);
    ds->enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_FALSE(ds->controlsDisabled());
}

// Exact look-ups answer from an index: it must follow every change to the
// rows and find the first matching row, as a scan would.
TEST_P(DataSetTest, ExactLocateFollowsEveryChangeToTheRows)
{
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    const auto at = [&](const char *fields, const QVariantList &values) {
        return ds->locate(QLatin1String(fields), values) ? ds->fieldValue(QStringLiteral("BILLID")).toString()
                                                         : QStringLiteral("-");
    };
    EXPECT_EQ(at("CODE", {QStringLiteral("XK002")}), QStringLiteral("B2"));
    EXPECT_EQ(at("FLAGPOST", {1.0}), QStringLiteral("B3"));
    EXPECT_EQ(at("AMT", {QStringLiteral("12.5")}), QStringLiteral("B2"));
    EXPECT_EQ(at("AMT", {12}), QStringLiteral("-"));
    EXPECT_EQ(at("POSTMAN", {QVariant()}), QStringLiteral("B1"));
    EXPECT_EQ(at("CODE;FLAGPOST", {QStringLiteral("XK003"), 0}), QStringLiteral("-"));
    EXPECT_EQ(at("code", {QStringLiteral("xk002")}), QStringLiteral("-"));

    ASSERT_EQ(at("CODE", {QStringLiteral("XK002")}), QStringLiteral("B2"));
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("XK009"));
    ds->post();
    EXPECT_EQ(at("CODE", {QStringLiteral("XK002")}), QStringLiteral("-"));
    EXPECT_EQ(at("CODE", {QStringLiteral("XK009")}), QStringLiteral("B2"));

    ds->first();
    ds->insert();                               // a second XK003, before the first
    ds->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("A0"));
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("XK003"));
    ds->setFieldValue(QStringLiteral("FLAGPOST"), 1);
    EXPECT_EQ(at("CODE;FLAGPOST", {QStringLiteral("XK003"), 1}), QStringLiteral("A0"));   // posts the insert
    EXPECT_EQ(at("CODE", {QStringLiteral("XK003")}), QStringLiteral("A0"));
    // A row being edited is found by what its buffer holds.
    const QList<Field *> code{ds->fieldByName(QStringLiteral("CODE"))};
    ds->edit();
    ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("XK004"));
    EXPECT_EQ(ds->findRow(code, {QStringLiteral("XK003")}), 3);
    ds->cancel();
    EXPECT_EQ(ds->findRow(code, {QStringLiteral("XK003")}), 0);
    ds->deleteRecord();
    EXPECT_EQ(at("CODE;FLAGPOST", {QStringLiteral("XK003"), 1}), QStringLiteral("B3"));
    EXPECT_EQ(at("CODE", {QStringLiteral("XK003")}), QStringLiteral("B3"));

    ds->cancelUpdates();
    EXPECT_EQ(at("CODE", {QStringLiteral("XK002")}), QStringLiteral("B2"));
    EXPECT_EQ(at("CODE", {QStringLiteral("XK009")}), QStringLiteral("-"));

    conn->exec(QStringLiteral("UPDATE M SET CODE = 'XK777' WHERE BILLID = 'B1'"));
    ds->refresh();
    EXPECT_EQ(at("CODE", {QStringLiteral("XK777")}), QStringLiteral("B1"));
}

TEST_P(DataSetTest, FieldTypesNullsAndFormats)
{
    conn->exec(QStringLiteral("INSERT INTO M (BILLID) VALUES ('B0')"));
    auto ds = masterSet(WriteMode::Cached);
    ds->setFieldType(QStringLiteral("AMT"), FieldType::Currency);
    ds->open();
    ASSERT_EQ(ds->fieldValue(QStringLiteral("BILLID")).toString(), QStringLiteral("B0"));
    Field *code = ds->fieldByName(QStringLiteral("code"));
    Field *flag = ds->fieldByName(QStringLiteral("FlagPost"));
    Field *amt = ds->fieldByName(QStringLiteral("AMT"));
    Field *date = ds->fieldByName(QStringLiteral("D"));
    EXPECT_TRUE(code->isNull());
    EXPECT_EQ(code->asString(), QString());
    EXPECT_EQ(flag->asInteger(), 0);
    EXPECT_EQ(amt->asFloat(), 0.0);
    EXPECT_FALSE(flag->asBoolean());
    EXPECT_FALSE(date->asDate().isValid());
    EXPECT_EQ(date->displayText(), QString());
    EXPECT_EQ(flag->dataType(), FieldType::Integer);
    EXPECT_EQ(ds->findField(QStringLiteral("nope")), nullptr);
    EXPECT_THROW(ds->fieldByName(QStringLiteral("nope")), DatabaseError);

    ds->next();
    EXPECT_EQ(date->asDate(), QDate(2016, 3, 5));
    EXPECT_EQ(date->displayText(), QStringLiteral("2016-03-05"));
    ds->edit();
    amt->setValue(1234.56789);
    EXPECT_DOUBLE_EQ(amt->asCurrency(), 1234.5679);
    amt->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(amt->displayText(), QStringLiteral("1,234.57"));
    amt->setDisplayFormat(QStringLiteral("0.##"));
    amt->setValue(-2.5);
    EXPECT_EQ(amt->displayText(), QStringLiteral("-2.5"));
    code->setAsString(QString());
    EXPECT_FALSE(code->isNull());               // an empty string is a value for text
    amt->setAsString(QString());
    EXPECT_TRUE(amt->isNull());                 // but null for numbers
    EXPECT_THROW(flag->setValue(QStringLiteral("abc")), DatabaseError);
    date->setAsDate(QDate(2020, 1, 2));
    ds->post();
    ds->applyUpdates();
    auto check = masterSet(WriteMode::Cached);
    check->open();
    ASSERT_TRUE(check->locate(QStringLiteral("BILLID"), QStringLiteral("B1")));
    EXPECT_EQ(check->fieldByName(QStringLiteral("D"))->asDate(), QDate(2020, 1, 2));
}

// Masks of up to three sections (positive; negative; zero), as the reports
// and bills declare them.
TEST_P(DataSetTest, DisplayMasksPickTheirSection)
{
    conn->exec(QStringLiteral("INSERT INTO M (BILLID) VALUES ('B0')"));
    auto ds = masterSet(WriteMode::Cached);
    ds->open();
    Field *amt = ds->fieldByName(QStringLiteral("AMT"));
    struct Case { const char *mask; double value; const char *shown; };
    const Case cases[] = {
        {"#,##0.00;-#,##0.00;#", 1234.5, "1,234.50"},
        {"#,##0.00;-#,##0.00;#", -1234.5, "-1,234.50"},
        {"#,##0.00;-#,##0.00;#", 0, ""},
        {"#,##0.00;-#,##0.00;#", 0.004, ""},            // zero at the mask's decimals
        {"##,###.000;-##,###.000;#;#", -2.5, "-2.500"},
        {"0.00;(0.00)", -3.25, "(3.25)"},
        {"0.00;;零", 0, "零"},
        {"0.00;;", -1.5, "-1.50"},                      // empty sections fall back to the first
        {"##.####%", 100, "100%"},
        {"##.###%", 13, "13%"},
    };
    ds->edit();
    for (const Case &c : cases) {
        amt->setDisplayFormat(QString::fromUtf8(c.mask));
        amt->setValue(c.value);
        EXPECT_EQ(amt->displayText(), QString::fromUtf8(c.shown)) << c.mask << " " << c.value;
    }
}

// Numbers travel exactly: read at their column's scale, shown with the
// display decimals by the amounts' rule (6469 x 21.095 = 136463.555 shows
// .56), and written back with every digit.
TEST_P(DataSetTest, NumbersTravelExactly)
{
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, W NUMERIC(18,6), AMT NUMERIC(18,4))"));
    conn->exec(QStringLiteral("INSERT INTO L (ID, W, AMT) VALUES (1, ?, ?)"), {136463.555, 2.00005});
    DataSet ds(conn.get(), QStringLiteral("SELECT ID, W, AMT FROM L"));
    ds.setUpdateTable(QStringLiteral("L"), {QStringLiteral("ID")});
    ds.setWriteMode(WriteMode::Cached);
    ds.open();
    Field *w = ds.fieldByName(QStringLiteral("W"));
    Field *amt = ds.fieldByName(QStringLiteral("AMT"));
    EXPECT_EQ(w->dataType(), FieldType::Float);
    EXPECT_EQ(w->asDecimal(), dec("136463.555"));
    EXPECT_EQ(w->asString(), QStringLiteral("136463.555"));
    EXPECT_DOUBLE_EQ(w->value().toDouble(), 136463.555);
    EXPECT_EQ(amt->asString(), QStringLiteral("2.0001"));
    w->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(w->displayText(), QStringLiteral("136,463.56"));
    EXPECT_EQ(ds.rowDisplayText(0, w->index()), QStringLiteral("136,463.56"));

    // More digits than a double holds where the engine keeps them.
    const Decimal big = conn->isPostgres() ? dec("1234567890123.4567") : dec("12345678.9012");
    ds.edit();
    amt->setAsDecimal(big);
    w->setAsString(QStringLiteral("-0.000001"));
    ds.post();
    EXPECT_EQ(amt->asDecimal(), big);
    EXPECT_EQ(w->asDecimal(), dec("-0.000001"));
    ds.applyUpdates();
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMT FROM L WHERE ID = 1")), big);
    ds.refresh();
    EXPECT_EQ(amt->asDecimal(), big);
    EXPECT_EQ(amt->asString(), big.toString());

    // A currency field keeps four decimals by the rule.
    ds.setFieldType(QStringLiteral("AMT"), FieldType::Currency);
    ds.edit();
    amt->setAsDecimal(dec("1.00005"));
    EXPECT_EQ(amt->asDecimal(), dec("1.0001"));
    ds.cancel();
}

// A column of nine decimals is read by every digit: 0.012345678 on both
// engines (a double stands for it exactly), and where PostgreSQL keeps more
// digits than a double holds, those too.
TEST_P(DataSetTest, AColumnOfNineDecimalsKeepsEveryDigit)
{
    conn->exec(QStringLiteral("CREATE TABLE R (ID INTEGER PRIMARY KEY, RATE NUMERIC(18,9), NOTE VARCHAR(10))"));
    QList<std::pair<int, QString>> rates{{1, QStringLiteral("0.012345678")}, {2, QStringLiteral("-0.000000001")},
                                         {3, QStringLiteral("0")}};
    if (conn->isPostgres())
        rates.append({4, QStringLiteral("123456789.123456789")});
    for (const auto &[id, rate] : rates)
        conn->exec(QStringLiteral("INSERT INTO R (ID, RATE) VALUES (?, ?)"), {id, rate});
    conn->exec(QStringLiteral("INSERT INTO R (ID) VALUES (9)"));
    DataSet ds(conn.get(), QStringLiteral("SELECT ID, RATE, NOTE FROM R ORDER BY ID"));
    ds.setUpdateTable(QStringLiteral("R"), {QStringLiteral("ID")});
    ds.setWriteMode(WriteMode::Cached);
    ds.open();
    Field *rate = ds.fieldByName(QStringLiteral("RATE"));
    for (const auto &[id, text] : rates) {
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), id));
        EXPECT_EQ(rate->asWideDecimal().toString(), text) << id;
    }
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 9));
    EXPECT_TRUE(rate->asWideDecimal().isZero());

    // Another column of the row written back leaves the rate as it was.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 1));
    ds.edit();
    ds.fieldByName(QStringLiteral("NOTE"))->setAsString(QStringLiteral("改"));
    ds.post();
    EXPECT_EQ(rate->asWideDecimal().toString(), QStringLiteral("0.012345678"));
    ds.applyUpdates();
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM R WHERE RATE = ?"), {QStringLiteral("0.012345678")}).toInt(), 1);
}

// A decimal column and a calculated decimal field hand out Decimals, not
// doubles: what arithmetic and comparison read is the exact value.
TEST_P(DataSetTest, DecimalFieldsHandOutDecimals)
{
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, AMT NUMERIC(18,2))"));
    conn->exec(QStringLiteral("INSERT INTO L (ID, AMT) VALUES (1, ?), (2, ?)"),
               {dec("0.1").toVariant(), dec("1234567.89").toVariant()});
    DataSet ds(conn.get(), QStringLiteral("SELECT ID, AMT FROM L ORDER BY ID"));
    ds.addCalculatedDecimal(QStringLiteral("PLUS"), 2);
    ds.addCalculatedField(QStringLiteral("RATIO"), FieldType::Float);
    ds.onCalcFields = [&dec](DataSet &row) {
        // 0.1 + 0.905 = 1.005 exactly: kept at two decimals it is 1.01.
        const Decimal amt = row.fieldByName(QStringLiteral("AMT"))->asDecimal();
        row.fieldByName(QStringLiteral("PLUS"))->setAsDecimal(amt + dec("0.905"));
        row.fieldByName(QStringLiteral("RATIO"))->setValue(0.5);
    };
    ds.open();
    Field *amt = ds.fieldByName(QStringLiteral("AMT"));
    Field *plus = ds.fieldByName(QStringLiteral("PLUS"));
    const auto isDecimal = [](const QVariant &v) { return v.metaType() == QMetaType::fromType<Decimal>(); };
    EXPECT_TRUE(amt->isExact());
    EXPECT_TRUE(isDecimal(amt->value()));
    EXPECT_EQ(amt->value().value<Decimal>(), dec("0.1"));
    EXPECT_EQ(ds.rowValue(1, amt->index()).value<Decimal>(), dec("1234567.89"));
    EXPECT_EQ(amt->value().toString(), QStringLiteral("0.1"));
    EXPECT_TRUE(plus->isExact());
    EXPECT_EQ(plus->scale(), 2);
    EXPECT_EQ(plus->value().value<Decimal>(), dec("1.01"));
    EXPECT_EQ(ds.rowValue(1, plus->index()).value<Decimal>(), dec("1234568.8"));
    // A ratio declared without a scale stays a plain number.
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("RATIO"))->isExact());

    // Found by the value as given in any form.
    EXPECT_TRUE(ds.locate(QStringLiteral("AMT"), QVariant(1234567.89)));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.locate(QStringLiteral("AMT"), QStringLiteral("0.10")));
    EXPECT_EQ(ds.recNo(), 0);
}

// A sum has no declared scale on SQLite: given one, it hands out the exact
// decimal of its rows on both engines, and keeps it through a re-read. A
// calculated field declared with a scale is exact, one without stays plain.
TEST_P(DataSetTest, ScaleGivenToAReadColumnOrDeclaredWithACalculatedOne)
{
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };
    const auto isDecimal = [](const QVariant &v) { return v.metaType() == QMetaType::fromType<Decimal>(); };
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, AMT NUMERIC(18,2))"));
    conn->exec(QStringLiteral("INSERT INTO L (ID, AMT) VALUES (1, ?), (2, ?), (3, ?)"),
               {dec("0.1").toVariant(), dec("0.2").toVariant(), dec("1234567.89").toVariant()});
    DataSet ds(conn.get(), QStringLiteral("SELECT SUM(AMT) AS S, COUNT(*) AS N FROM L"));
    ds.setFieldType(QStringLiteral("S"), FieldType::Float);
    ds.setFieldScale(QStringLiteral("S"), 2);
    ds.addCalculatedField(CalculatedField{QStringLiteral("HALF"), FieldType::Float, 2});
    ds.addCalculatedField(CalculatedField{QStringLiteral("RATIO"), FieldType::Float});
    ds.addCalculatedField(CalculatedField{QStringLiteral("WORD"), FieldType::String}, 10);
    ds.onCalcFields = [&dec](DataSet &row) {
        // Half a cent more, kept at two decimals by the rule: 1.005 is 1.01.
        const Decimal sum = row.fieldByName(QStringLiteral("S"))->asDecimal();
        row.fieldByName(QStringLiteral("HALF"))->setAsDecimal(sum + dec("0.005"));
        row.fieldByName(QStringLiteral("RATIO"))->setValue(0.25);
        row.fieldByName(QStringLiteral("WORD"))->setAsString(QStringLiteral("合计"));
    };
    ds.open();
    Field *sum = ds.fieldByName(QStringLiteral("S"));
    EXPECT_TRUE(sum->isExact());
    EXPECT_TRUE(isDecimal(sum->value()));
    EXPECT_EQ(sum->value().value<Decimal>(), dec("1234568.19"));
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("N"))->isExact());
    Field *half = ds.fieldByName(QStringLiteral("HALF"));
    EXPECT_TRUE(isDecimal(half->value()));
    EXPECT_EQ(half->asDecimal(), dec("1234568.2"));
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("RATIO"))->isExact());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("WORD"))->dataType(), FieldType::String);

    conn->exec(QStringLiteral("UPDATE L SET AMT = ? WHERE ID = 3"), {dec("0.7").toVariant()});
    ds.refresh();
    EXPECT_TRUE(isDecimal(sum->value()));
    EXPECT_EQ(sum->asDecimal(), dec("1"));
    EXPECT_EQ(half->asDecimal(), dec("1.01"));
}

// A subclass that produces its rows itself, as stored procedures do.
class FixedRows : public DataSet
{
public:
    int fetches = 0;

protected:
    RowSet fetch() override
    {
        ++fetches;
        RowSet set;
        set.columns = {QStringLiteral("K"), QStringLiteral("V")};
        set.types = {QMetaType::QString, QMetaType::Double};
        set.rows = {{QStringLiteral("a"), 1.5}, {QStringLiteral("b"), 2.5}};
        return set;
    }
};

// A sum has no declared type: SQLite types it by its first value, and a
// whole first total (a column stored 3.0 keeps 3) must not turn 0.5 below
// it into 1.
TEST_P(DataSetTest, ASumWhoseFirstTotalIsWholeKeepsItsFractions)
{
    conn->exec(QStringLiteral("CREATE TABLE S (G VARCHAR(5), Q NUMERIC(18,6))"));
    for (const auto &[g, q] : {std::pair{"a", 1.5}, std::pair{"a", 1.5}, std::pair{"b", 0.5}})
        conn->exec(QStringLiteral("INSERT INTO S (G, Q) VALUES (?, ?)"), {QLatin1String(g), q});
    DataSet ds(conn.get(), QStringLiteral("SELECT G, SUM(Q) AS Q FROM S GROUP BY G ORDER BY G"));
    ds.open();
    Field *q = ds.fieldByName(QStringLiteral("Q"));
    EXPECT_EQ(q->dataType(), FieldType::Float);
    EXPECT_EQ(q->asDecimal().toString(), QStringLiteral("3"));
    ds.next();
    EXPECT_EQ(q->asDecimal().toString(), QStringLiteral("0.5"));
}

// Rows handed over as a procedure would, without the reader's notes.
class GivenRows : public DataSet
{
public:
    RowSet rows;

protected:
    RowSet fetch() override
    {
        RowSet set = rows;
        set.shownTypes.clear();
        return set;
    }
};

class ReadRows : public DataSet
{
public:
    using DataSet::DataSet;
    RowSet read() { return fetch(); }
};

// SQLite names no type for expressions: the field types come from the
// values, noted while reading. They must be those a look over every row
// finds: the first value that is not whole decides, nulls count for none.
TEST_P(DataSetTest, FieldTypesNotedWhileReadingMatchALookOverTheRows)
{
    if (conn->isPostgres())
        GTEST_SKIP() << "PostgreSQL declares each column's type";
    const QString sql = QStringLiteral(
        "SELECT 1 AS WHOLE, 2 AS THEN_FRACTION, NULL AS NULLS_ONLY, 3 AS THEN_TEXT, 'x' AS TEXT_FIRST, "
        "NULL AS LATE_FRACTION, X'00ff' AS BYTES "
        "UNION ALL SELECT 4, 2.5, NULL, 'y', 7.5, NULL, NULL "
        "UNION ALL SELECT 5, 6, NULL, 8.5, 9, 0.25, X'01' ");
    // A whole first value may get a whole type from the driver, which text
    // below it does not change: only the equality is checked there.
    const std::pair<const char *, std::optional<FieldType>> expected[] = {
        {"WHOLE", FieldType::Integer},        {"THEN_FRACTION", FieldType::Float},
        {"NULLS_ONLY", FieldType::String},      {"THEN_TEXT", std::nullopt},
        {"TEXT_FIRST", FieldType::String},    {"LATE_FRACTION", FieldType::Float},
        {"BYTES", FieldType::Unknown},
    };
    ReadRows reader(conn.get(), sql);
    GivenRows given;
    given.rows = reader.read();
    ASSERT_EQ(given.rows.shownTypes.size(), 7);
    DataSet read(conn.get(), sql);
    read.open();
    given.open();
    for (const auto &[name, type] : expected) {
        const QString field = QLatin1String(name);
        EXPECT_EQ(int(read.fieldByName(field)->dataType()), int(given.fieldByName(field)->dataType())) << name;
        if (type) {
            EXPECT_EQ(int(read.fieldByName(field)->dataType()), int(*type)) << name;
        }
    }
}

// Names are remembered by where their characters lie: one buffer written
// over with another name, and more names than are remembered, must still
// find their own fields.
TEST_P(DataSetTest, FieldsFoundByNameWhateverBufferHoldsIt)
{
    QStringList columns;
    for (int i = 0; i < 150; ++i)
        columns << QStringLiteral("%1 AS F%2").arg(i).arg(i);
    DataSet ds(conn.get(), QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    ds.open();
    std::vector<QByteArray> latin(150);
    QStringList texts;
    for (int i = 0; i < 150; ++i) {
        latin[size_t(i)] = QByteArray("f") + QByteArray::number(i);
        texts << QStringLiteral("F%1").arg(i);
    }
    char buffer[8];
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 150; ++i) {
            const int n = (i * 7 + round) % 150;
            EXPECT_EQ(ds.fieldByName(QLatin1String(latin[size_t(n)]))->asInteger(), n);
            EXPECT_EQ(ds.fieldByName(texts[n])->asInteger(), n);
            std::snprintf(buffer, sizeof buffer, "F%d", n);
            EXPECT_EQ(ds.fieldByName(QLatin1String(buffer))->asInteger(), n);
        }
    }
    std::snprintf(buffer, sizeof buffer, "F150");
    EXPECT_EQ(ds.findField(QLatin1String(buffer)), nullptr);
    EXPECT_THROW(ds.fieldByName(QLatin1String(buffer)), DatabaseError);
}

TEST(DataSetFetch, OpenAndRefreshGoThroughFetch)
{
    FixedRows ds;
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("v"))->dataType(), FieldType::Float);
    ds.last();
    ds.refresh();
    EXPECT_EQ(ds.fetches, 2);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.isReadOnly());
}

// A calculated field of a number of decimals takes a whole number, a
// double or a decimal as the decimal it stands for, rounded to them half up
// (a negative half toward zero); a double beyond the decimal's range stays
// a double, one that is no number is nothing.
TEST(DataSetFetch, CalculatedNumbersOfAScaleTakeAnyNumberAsItsDecimal)
{
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };
    struct Case
    {
        int scale;
        QVariant written;
        QVariant expected;      // a Decimal, a double or nothing
    };
    const Case cases[] = {
        {2, QVariant(7), dec("7").toVariant()},
        {0, QVariant(qlonglong(-1234567)), dec("-1234567").toVariant()},
        {2, QVariant(2.345), dec("2.35").toVariant()},
        {2, QVariant(-2.345), dec("-2.34").toVariant()},
        {4, QVariant(0.1 + 0.2), dec("0.3").toVariant()},
        {6, QVariant(5000000000.25), dec("5000000000.25").toVariant()},
        {3, dec("1.0005").toVariant(), dec("1.001").toVariant()},
        {2, QVariant(1e13), QVariant(1e13)},
        {2, QVariant(qlonglong(10000000000000)), QVariant(1e13)},
        {2, QVariant(std::nan("")), QVariant()},
    };
    for (const Case &c : cases) {
        FixedRows ds;
        ds.addCalculatedDecimal(QStringLiteral("N"), c.scale);
        ds.onCalcFields = [&c](DataSet &row) { row.fieldByName(QStringLiteral("N"))->setValue(c.written); };
        ds.open();
        const QVariant got = ds.rowExactValue(0, ds.fieldByName(QStringLiteral("N"))->index());
        EXPECT_EQ(got.metaType(), c.expected.metaType()) << c.written.toString().toStdString();
        EXPECT_EQ(got, c.expected) << c.written.toString().toStdString() << " at " << c.scale;
    }
}

// Pictures are stored and read back byte for byte, not as text.
TEST_P(DataSetTest, BinaryColumnsKeepTheirBytes)
{
    conn->exec(GetParam() == SqlEngine::PostgreSQL
                   ? QStringLiteral("CREATE TABLE PIC (ID VARCHAR(10) PRIMARY KEY, IMG BYTEA)")
                   : QStringLiteral("CREATE TABLE PIC (ID VARCHAR(10) PRIMARY KEY, IMG BLOB)"));
    const QByteArray bytes("\xff\xd8\x00\x01jpeg\x80", 9);
    conn->exec(QStringLiteral("INSERT INTO PIC (ID, IMG) VALUES (?, ?)"), {QStringLiteral("1"), bytes});
    DataSet set(conn.get(), QStringLiteral("SELECT * FROM PIC"));
    set.setUpdateTable(QStringLiteral("PIC"), {QStringLiteral("ID")});
    set.open();
    EXPECT_EQ(set.fieldByName(QStringLiteral("IMG"))->value().toByteArray(), bytes);
    set.edit();
    set.fieldByName(QStringLiteral("IMG"))->setValue(bytes + bytes);
    set.post();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT IMG FROM PIC")).toByteArray(), bytes + bytes);
}

NORVIK_ENGINE_TESTS(DataSetTest);
