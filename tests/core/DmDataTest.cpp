/*
 * Exercises the shared data module TDmData against a demo account set in a real database:
 * connecting, look-up lists, calculated fill-ins and stored-procedure wrappers. The fixture fills
 * the database through conn and then lets dm connect on its own, so a later change made through
 * conn shows in the look-ups only after RefreshLookups. Bill and report rows come from
 * MemoryDataSet, which the fill-ins write into. Procedures are lambdas registered in procs, so a
 * test decides whether a call succeeds, returns null or throws, and dialogs records the messages
 * that result. The closing tests call static functions and need no database.
 */
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "database/ProcedureRegistry.h"
#include "platform/DataSet.h"
#include "platform/StoredProc.h"
#include "support/DecimalLiteral.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>

#include <functional>

namespace {

// Rows made by the test, for fill-ins that write into a bill or report row.
class MemoryDataSet : public DataSet
{
public:
    // Columns start out as text; setColumnType changes single ones. The set is made writable
    // because the fill-ins are tested on rows in edit mode.
    MemoryDataSet(const QStringList &columns, const QList<QVariantList> &rows)
    {
        m_rows.columns = columns;
        for (int i = 0; i < columns.size(); ++i)
            m_rows.types.append(QMetaType::QString);
        m_rows.rows = rows;
        setReadOnly(false);
    }
    // Call this before open(): fetch() hands over the types together with the rows, so a later
    // change would not reach rows already fetched.
    void setColumnType(int column, QMetaType::Type type) { m_rows.types[column] = type; }

protected:
    // Returns a copy, so m_rows keeps the rows as the test gave them, whatever is edited in the
    // open set.
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

// A procedure of the test's own whose body the test decides.
Procedure fakeProc(const QString &name, QList<ProcedureParam> params,
                   std::function<void(ProcedureContext &)> body)
{
    return Procedure{name, std::move(params), false, std::move(body)};
}

// Parameters are text unless a type is given, and the name is passed with its leading @.
ProcedureParam pin(const char *name, QMetaType::Type type = QMetaType::QString)
{
    return {QLatin1String(name), ParamDirection::Input, type, 0};
}

ProcedureParam pout(const char *name, QMetaType::Type type = QMetaType::QString)
{
    return {QLatin1String(name), ParamDirection::Output, type, 0};
}

// Thrown from inside a procedure body, this reaches the wrapper under test as a failed database
// call. The bodies rely on it not returning, so no output is set after it.
[[noreturn]] void failCall()
{
    throw SqlError(QStringLiteral("the procedure failed"));
}

// Called both from inside a running procedure, to see what the user would see at that moment, and
// after the wrapper has returned, to see that nothing stayed on screen.
QList<Tdlgbox *> visibleWaitBoxes()
{
    QList<Tdlgbox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<Tdlgbox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace

// A demo account set, connected through the data module the way the login
// hands it over; procedures come from the test's own registry.
class DmDataTest : public EngineTest
{
protected:
    // The order matters. The tables must exist before the demo rows go in, and the extra category
    // must be stored before ConnectDatabase opens the look-ups, or the tests that locate 0102
    // would not find it without a refresh. The link text also has to be set before connecting,
    // since that is where ConnectDatabase learns which database to use.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        DemoData::generate(*conn);
        conn->exec(QStringLiteral("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) "
                                  "VALUES ('0102', '圆钢', '01', '钢材类别圆钢')"));
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setProcedureHost(&procs);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
    }

    // Lets go of the data module, and with it its own connection, before the base class takes the
    // database down.
    void TearDown() override
    {
        dm.reset();
        EngineTest::TearDown();
    }

    // Reads through conn, not through dm, so the value is what the database holds now and not what
    // a look-up loaded earlier.
    QString scalarText(const QString &sql) { return conn->scalar(sql).toString(); }

    GlobalScope global;
    ScriptedDialogs dialogs;
    ProcedureRegistry procs;
    // Declared last so that it is destroyed first: cntRemote keeps a pointer to procs, which must
    // outlive it.
    std::unique_ptr<TDmData> dm;
};

TEST_P(DmDataTest, ConnectsFromTheLinkTextAndOpensEveryLookup)
{
    EXPECT_EQ(DmData, dm.get());
    EXPECT_TRUE(dm->cntRemote->isOpen());
    // Searches all descendants of the module, including data sets that connecting leaves closed,
    // so the open ones have to be counted separately.
    const QList<DataSet *> lookups = dm->findChildren<DataSet *>();
    int open = 0;
    for (DataSet *ds : lookups)
        open += ds->isActive() ? 1 : 0;
    // An exact count, so a look-up that is added to or dropped from the opening sequence fails
    // here and the number has to be changed on purpose.
    EXPECT_EQ(open, 33);
    EXPECT_GT(dm->AQryGOODS->recordCount(), 0);
}

TEST_P(DmDataTest, ASecondFailedConnectionAttemptReachesTheCaller)
{
    TDmData other;
    // A link text that describes no database. The error must leave ConnectDatabase as an
    // exception, and no look-up may have been opened on the way.
    other.ZembricADOSecurity1.LinkStr = QStringLiteral("nonsense");
    EXPECT_THROW(other.ConnectDatabase(), DatabaseError);
    EXPECT_FALSE(other.Look_goods->isActive());
}

TEST_P(DmDataTest, ADamagedBooksFileIsRefusedByNameWhereverTheDamageLies)
{
    if (!conn->isSQLite())
        GTEST_SKIP() << "a file of books is SQLite's";
    // Pages that no look-up reads, at the end of the file.
    conn->exec(QStringLiteral("CREATE TABLE PADDING (ID INTEGER PRIMARY KEY, T VARCHAR(200))"));
    // One transaction for all the rows; otherwise SQLite would commit each insert by itself. 400
    // rows of 150 letters are about 60,000 bytes, some 15 pages at 4096 bytes a page.
    conn->beginTransaction();
    for (int i = 0; i < 400; ++i)
        conn->execCommand(QStringLiteral("INSERT INTO PADDING (ID, T) VALUES (?, ?)"), {i, QString(150, QLatin1Char('x'))});
    conn->commit();
    // The module's connection has to go first, because another open connection can keep the
    // checkpoint from emptying the log. The checkpoint then moves the logged pages into the main
    // file; without it the bytes read below could lack the padding.
    dm.reset();
    conn->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    conn->close();
    const QString file = db->params().database;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sound = f.readAll();
    f.close();
    // The SQLite header stores the page size in bytes 16 and 17, high byte first: 0x10 0x00 gives
    // 16 << 8 = 4096. The casts to uchar keep a byte above 0x7f from turning negative.
    const int pageSize = (uchar(sound[16]) << 8) | uchar(sound[17]);
    const int pages = int(sound.size() / pageSize);
    // Makes sure the file is long enough for both damage patterns to hit pages well past the
    // start.
    ASSERT_GT(pages, 20);

    struct Case
    {
        const char *where;
        int first, step;
    };
    // Pages are counted from 0 here, and neither pattern touches page 0, so the file header stays
    // intact and the file still passes for a database. The first pattern hits the last three
    // pages, which no look-up reads, so opening the look-ups alone would not reveal it. The second
    // hits pages 2, 5, 8 and so on.
    for (const Case &c : {Case{"only the padding's last pages", pages - 3, 1}, Case{"every third page", 2, 3}}) {
        // Each case starts from the sound bytes, so the second does not inherit the damage of the
        // first.
        QByteArray bytes = sound;
        // Overwriting the first 16 bytes of a page destroys the page header, where SQLite keeps
        // the page type and cell count.
        for (int page = c.first; page < pages; page += c.step)
            bytes.replace(qsizetype(page) * pageSize, 16, QByteArray(16, '\xff'));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TDmData other;
        other.ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        // Two things are required of the message: that it says the file is damaged, and that it
        // names the file in the platform's own path style. The connection must also be closed
        // again afterwards.
        try {
            other.ConnectDatabase();
            ADD_FAILURE() << c.where << ": connected";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("已损坏"))) << c.where << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << c.where;
        }
        EXPECT_FALSE(other.cntRemote->isOpen()) << c.where;
    }
}

TEST_P(DmDataTest, CategoryListsShowCodeAndName)
{
    ASSERT_TRUE(dm->Look_GoodsType->locate(QStringLiteral("LCODE"), QStringLiteral("0102")));
    // The list text is joined from LCODE and NAME, whereas GetGoodsTypeName below answers with
    // FullName, which the fixture set to a different text.
    EXPECT_EQ(dm->Look_GoodsType->fieldByName(QStringLiteral("LCodeName"))->asString(), QStringLiteral("0102 - 圆钢"));
    // Name look-ups use their own cursor: the tree's current row stays put.
    dm->Look_GoodsType->first();
    EXPECT_EQ(dm->GetGoodsTypeName(QStringLiteral("0102")), QStringLiteral("钢材类别圆钢"));
    EXPECT_EQ(dm->Look_GoodsType->recNo(), 0);
}

TEST_P(DmDataTest, IdToNameLookups)
{
    struct Case
    {
        const char *insert;
        const char *key;
        QString (TDmData::*get)(const QString &);
    };
    // Every row is named 测试名, so one expected value serves all. Two rows show which column counts:
    // EMPTYPE has the id X9 and the code T9 and is found by T9, so its key is CODE; GoodsTypeNew
    // has NAME 'x', so the answer must come from FullName. Credtype has a numeric key, yet its
    // getter still takes text.
    const Case cases[] = {
        {"INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetStoreName},
        {"INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetVendorName},
        {"INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetClientName},
        {"INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetEmployName},
        {"INSERT INTO EMPTYPE (EMPTYPEID, CODE, NAME) VALUES ('X9', 'T9', '测试名')", "T9", &TDmData::GetEmpTypeName},
        {"INSERT INTO AREA (LCODE, NAME) VALUES ('T9', '测试名')", "T9", &TDmData::GetAreaName},
        {"INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetBumenName},
        {"INSERT INTO RUKUTYPE (RUKUTYPEID, CODE, NAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetRukuTypeName},
        {"INSERT INTO chUKUTYPE (CHUKUTYPEID, CODE, NAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetChukuTypeName},
        {"INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetBankName},
        {"INSERT INTO PAYTYPE (PAYTYPEID, CODE, PAYTYPENAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetPayTypeName},
        {"INSERT INTO INTYPE (LCODE, NAME) VALUES ('T9', '测试名')", "T9", &TDmData::GetInTypeName},
        {"INSERT INTO OUTTYPE (LCODE, NAME) VALUES ('T9', '测试名')", "T9", &TDmData::GetOutTypeName},
        {"INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) VALUES ('T9', 'T9', '测试名')", "T9", &TDmData::GetYunShuDWName},
        {"INSERT INTO GoodsTypeNew (LCODE, NAME, FullName) VALUES ('T9', 'x', '测试名')", "T9", &TDmData::GetGoodsTypeName},
        {"INSERT INTO Credtype (CredTypeID, NAME) VALUES (99, '测试名')", "99", &TDmData::GetCredTypeName},
    };
    for (const Case &c : cases)
        conn->exec(QString::fromUtf8(c.insert));
    // The rows are already in the database, but the getters answer from rows loaded at connect
    // time. An unknown key gives an empty string, not an error.
    for (const Case &c : cases)
        EXPECT_EQ((dm.get()->*c.get)(QLatin1String(c.key)), QString()) << c.insert << " before the refresh";
    dm->RefreshLookups();
    for (const Case &c : cases) {
        EXPECT_EQ((dm.get()->*c.get)(QLatin1String(c.key)), QStringLiteral("测试名")) << c.insert;
        // T is the beginning of T9, so a search that accepted partial keys would wrongly return
        // the name.
        EXPECT_EQ((dm.get()->*c.get)(QStringLiteral("T")), QString()) << c.insert << " matches only whole keys";
    }
}

TEST_P(DmDataTest, RefreshShowsAWarehouseAddedByAnotherWorkstation)
{
    // A second connection plays the other workstation, so dm has no part in the inserts and cannot
    // notice them before it refreshes.
    auto other = db->connect();
    other->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME, LIUHFlag) VALUES ('W77', 'W77', '新仓库', 0)"));
    other->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME, LIUHFlag) VALUES ('W79', 'W79', '留货库', 1)"));
    // Confirms that the loaded list is still the old one; otherwise the success after the refresh
    // would prove nothing.
    EXPECT_FALSE(dm->Look_stock->locate(QStringLiteral("STOREID"), QStringLiteral("W77")));
    dm->RefreshLookups();
    EXPECT_TRUE(dm->Look_stock->locate(QStringLiteral("STOREID"), QStringLiteral("W77")));
    EXPECT_EQ(dm->GetStoreName(QStringLiteral("W77")), QStringLiteral("新仓库"));
    // A reserved-goods warehouse is named but not offered in the bills.
    EXPECT_FALSE(dm->Look_stock->locate(QStringLiteral("STOREID"), QStringLiteral("W79")));
    EXPECT_EQ(dm->GetStoreName(QStringLiteral("W79")), QStringLiteral("留货库"));
}

TEST_P(DmDataTest, ALookupThatCannotOpenStopsTheRefreshThere)
{
    conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('W78', 'W78', '前')"));
    conn->exec(QStringLiteral("INSERT INTO PAYTYPE (PAYTYPEID, CODE, PAYTYPENAME) VALUES ('P9', 'P9', '后')"));
    // The dropped table sits between the two others in refresh order: STORE is read before BANK,
    // and PAYTYPE after it. The new warehouse is therefore visible, LOOK_BANK stays closed, and
    // the payment types remain open with the rows they had, without P9. Changing the refresh order
    // would change these expectations.
    conn->exec(QStringLiteral("DROP TABLE BANK"));
    EXPECT_THROW(dm->RefreshLookups(), SqlError);
    EXPECT_EQ(dm->GetStoreName(QStringLiteral("W78")), QStringLiteral("前"));     // read before
    EXPECT_FALSE(dm->LOOK_BANK->isActive());
    EXPECT_TRUE(dm->LOOK_PAYTYPE->isActive());                                    // after: old rows
    EXPECT_EQ(dm->GetPayTypeName(QStringLiteral("P9")), QString());
}

TEST_P(DmDataTest, GoodsListShowsCategoryAndCostingMethodNames)
{
    const QString goodsId = scalarText(QStringLiteral("SELECT MIN(GOODSID) FROM GOODS"));
    // Puts the item into the fixture's category, so that LName can be checked against that
    // category's FullName.
    conn->exec(QStringLiteral("UPDATE GOODS SET LCODE = '0102' WHERE GOODSID = ?"), {goodsId});
    // Methods 1, 3 and 6 have names; 2 stands for a number without one, which must give an empty
    // text and not the name of a neighbour.
    const std::pair<int, QString> cases[] = {
        {1, QStringLiteral("移动加权平均法")}, {2, QString()},
        {3, QStringLiteral("全月一次加权平均法")}, {6, QStringLiteral("先进先出法")},
    };
    for (const auto &[method, name] : cases) {
        conn->exec(QStringLiteral("UPDATE GOODS SET INF_COSTINGTYPEID = ? WHERE GOODSID = ?"), {method, goodsId});
        dm->RefreshLookups();
        // Two separate lists show the goods, each with its own calculated fields, so both are
        // checked after each change of method.
        for (DataSet *goods : {dm->AQryGOODS, dm->LOOK_GOODSDanJu}) {
            ASSERT_TRUE(goods->locate(QStringLiteral("GOODSID"), goodsId));
            EXPECT_EQ(goods->fieldByName(QStringLiteral("INF_COSTINGTYPENAME"))->asString(), name) << method;
            EXPECT_EQ(goods->fieldByName(QStringLiteral("LName"))->asString(), QStringLiteral("钢材类别圆钢"));
        }
    }
}

TEST_P(DmDataTest, GoodsFillInsCopyTheItemAndLeaveUnknownKeysEmpty)
{
    const QString goodsId = scalarText(QStringLiteral("SELECT MIN(GOODSID) FROM GOODS"));
    // The expected values are read straight from the table. The column order here fixes the index
    // used in item.value() below: 0 is CODE, 2 is RATE, 6 is INF_COSTINGTYPEID.
    QSqlQuery item = conn->exec(QStringLiteral("SELECT CODE, NAME, RATE, Rate1, UNIT1, MiZhong, INF_COSTINGTYPEID "
                                               "FROM GOODS WHERE GOODSID = ?"), {goodsId});
    ASSERT_TRUE(item.next());

    // The first row names a real item, the second a key that no item has.
    MemoryDataSet lines({QStringLiteral("GoodsID")}, {{goodsId}, {QStringLiteral("NOSUCH")}});
    const char *const texts[] = {"goodsCODE", "goodsname", "unit", "SPECNAME", "USERNAME1", "USERNAME2",
                                 "MODELNAME", "MAKEAREA", "Unit1"};
    const char *const numbers[] = {"Dmaxpprice", "MQTYmaxpprice", "MQTYMINSprice", "LSRATE", "MaxRate", "MinRate",
                                   "DMINSprice", "DMinSPRICETax", "DSPRICE", "DSPRICETax", "Rate1", "ChangDuMi",
                                   "MiZhong"};
    for (const char *f : texts)
        lines.addCalculatedField(QLatin1String(f), FieldType::String, 50);
    for (const char *f : numbers)
        lines.addCalculatedField(QLatin1String(f), FieldType::Float);
    lines.addCalculatedField(QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer);
    // Set before open(), so that the first row is already calculated when it is read below.
    lines.onCalcFields = [this](DataSet &ds) { dm->FillGoodsFieldsTax(&ds); };
    lines.open();

    EXPECT_EQ(lines.fieldValue(QStringLiteral("goodsCODE")).toString(), item.value(0).toString());
    EXPECT_EQ(lines.fieldValue(QStringLiteral("goodsname")).toString(), item.value(1).toString());
    // The item's RATE arrives under another name, LSRATE, while Rate1 keeps its own.
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("LSRATE"))->asFloat(), item.value(2).toDouble());
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("Rate1"))->asFloat(), item.value(3).toDouble());
    EXPECT_EQ(lines.fieldValue(QStringLiteral("Unit1")).toString(), item.value(4).toString());
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("MiZhong"))->asFloat(), item.value(5).toDouble());
    EXPECT_EQ(lines.fieldByName(QStringLiteral("INF_COSTINGTYPEID"))->asInteger(), item.value(6).toInt());

    lines.next();
    // Goes through all calculated fields, so one that kept the previous row's value would be
    // caught. GoodsID is skipped because it is stored data and does hold NOSUCH.
    for (Field *f : lines.fields())
        if (f->isCalculated()) {
            EXPECT_TRUE(f->isNull()) << f->fieldName().toStdString();
        }
}

TEST_P(DmDataTest, GoodsFillInFollowsTheLookupWhenItIsReadAgain)
{
    const QString goodsId = scalarText(QStringLiteral("SELECT MIN(GOODSID) FROM GOODS"));
    // Sets up three things at once: a name to be changed later, a missing rate and a length kept
    // as text.
    conn->exec(QStringLiteral("UPDATE GOODS SET NAME = '旧名', RATE = NULL, ChangDu = '6' WHERE GOODSID = ?"), {goodsId});
    dm->RefreshLookups();
    MemoryDataSet lines({QStringLiteral("GoodsID")}, {{goodsId}});
    for (const char *f : {"goodsCODE", "goodsname", "unit", "SPECNAME", "USERNAME1", "USERNAME2", "MODELNAME",
                          "MAKEAREA", "UNIT1", "ChangDu"})
        lines.addCalculatedField(QLatin1String(f), FieldType::String, 50);
    for (const char *f : {"Dmaxpprice", "DMINSprice", "MQTYmaxpprice", "MQTYMINSprice", "LSRATE", "MaxRate", "MinRate",
                          "Rate1"})
        lines.addCalculatedField(QLatin1String(f), FieldType::Float);
    lines.addCalculatedField(QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer);
    lines.onCalcFields = [this](DataSet &ds) { dm->FillGoodsFieldsById(&ds); };
    lines.open();
    EXPECT_EQ(lines.fieldValue(QStringLiteral("goodsname")).toString(), QStringLiteral("旧名"));
    EXPECT_EQ(lines.fieldValue(QStringLiteral("ChangDu")).toString(), QStringLiteral("6"));
    // A missing number is copied as nought, not left empty.
    EXPECT_FALSE(lines.fieldByName(QStringLiteral("LSRATE"))->isNull());
    EXPECT_EQ(lines.fieldByName(QStringLiteral("LSRATE"))->asFloat(), 0.0);

    conn->exec(QStringLiteral("UPDATE GOODS SET NAME = '新名', RATE = 2.5 WHERE GOODSID = ?"), {goodsId});
    dm->RefreshLookups();
    // Reopening makes the calculated fields run again. A fill-in that held on to values from
    // before the refresh would still give the old name and a rate of 0 here.
    lines.close();
    lines.open();
    EXPECT_EQ(lines.fieldValue(QStringLiteral("goodsname")).toString(), QStringLiteral("新名"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("LSRATE"))->asFloat(), 2.5);
}

TEST_P(DmDataTest, GoodsStoreFillsOnlyABlankWarehouse)
{
    const QString goodsId = scalarText(QStringLiteral("SELECT MIN(GOODSID) FROM GOODS"));
    conn->exec(QStringLiteral("UPDATE GOODS SET STOREID = 'S1' WHERE GOODSID = ?"), {goodsId});
    dm->RefreshLookups();
    // Both rows name the same item, whose own warehouse is S1. Two spaces count as blank and are
    // replaced by S1; S2 is a choice already made and stays.
    MemoryDataSet lines({QStringLiteral("GoodsID"), QStringLiteral("STOREID")},
                        {{goodsId, QStringLiteral("  ")}, {goodsId, QStringLiteral("S2")}});
    lines.open();
    for (const QString &expected : {QStringLiteral("S1"), QStringLiteral("S2")}) {
        // The row is in edit mode before the fill-in writes to it, and is posted before the cursor
        // moves on.
        lines.edit();
        dm->FillGoodsStore(&lines);
        EXPECT_EQ(lines.fieldValue(QStringLiteral("STOREID")).toString(), expected);
        lines.post();
        lines.next();
    }
}

TEST_P(DmDataTest, PartnerFillInsTellClientsFromVendorsActingAsClients)
{
    // The partner exists as a vendor marked with HeSuanFlag 1. It is put into VENDOR alone, not
    // into CLIENT.
    conn->exec(QStringLiteral("INSERT INTO VENDOR (VENDORID, CODE, NAME, CONTATOR, PHONE, HeSuanFlag) "
                              "VALUES ('DUAL1', 'D1', '两用钢厂', '王工', '123', 1)"));
    dm->RefreshLookups();
    // Same id in both rows, different flag. With CLIENTFlag 1 the id is found among the vendors
    // acting as clients; with 0 it is not, and the name stays null.
    MemoryDataSet rows({QStringLiteral("CLIENTID"), QStringLiteral("CLIENTFlag")},
                       {{QStringLiteral("DUAL1"), 1}, {QStringLiteral("DUAL1"), 0}});
    rows.setColumnType(1, QMetaType::Int);
    for (const char *f : {"CLIENTName", "CLIENTCONTATOR", "CLIENTPHONE"})
        rows.addCalculatedField(QLatin1String(f), FieldType::String, 50);
    rows.onCalcFields = [this](DataSet &ds) { dm->FillClientFields(&ds); };
    rows.open();
    EXPECT_EQ(rows.fieldValue(QStringLiteral("CLIENTName")).toString(), QStringLiteral("两用钢厂"));
    EXPECT_EQ(rows.fieldValue(QStringLiteral("CLIENTCONTATOR")).toString(), QStringLiteral("王工"));
    rows.next();
    EXPECT_TRUE(rows.fieldByName(QStringLiteral("CLIENTName"))->isNull());
}

TEST_P(DmDataTest, IsSqlEmpty)
{
    EXPECT_FALSE(dm->IsSqlEmpty(QStringLiteral(" select *  from GOODS ")));
    EXPECT_TRUE(dm->IsSqlEmpty(QStringLiteral(" select *  from STORE where STOREID = 'none' ")));
    // The query is left open after the check, here with no rows, so the state of AqryPublic does
    // not tell a caller whether anything was found.
    EXPECT_TRUE(dm->AqryPublic->isActive());
}

TEST_P(DmDataTest, SetLoginGlobalsFromTheLoginAndThePeriods)
{
    // The two periods are set to different months, so that mixing up the stock period (YYYYMM) and
    // the CW_YYYYMM one would show.
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '201603' WHERE optionname = 'YYYYMM'"));
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '201602' WHERE optionname = 'CW_YYYYMM'"));
    dm->ZembricADOSecurity1.UserID = QStringLiteral("0001");
    dm->ZembricADOSecurity1.UserName = QStringLiteral("系统管理员");
    dm->ZembricADOSecurity1.SYSDATE = QDateTime(QDate(2016, 3, 5), QTime());
    dm->SetLoginGlobals();
    EXPECT_EQ(SystemInfo.LoginUserID, QStringLiteral("0001"));
    EXPECT_EQ(SystemInfo.LoginUserName, QStringLiteral("系统管理员"));
    EXPECT_EQ(SystemInfo.LoginDate.date(), QDate(2016, 3, 5));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201603"));
    EXPECT_EQ(SystemInfo.CurCWYYYYMM, QStringLiteral("201602"));
    // SystemInfo is global and outlives the fixture, so its values would otherwise carry over into
    // the next test.
    SystemInfo.clear();
}

// --- stored-procedure wrappers ---

TEST_P(DmDataTest, KeyWrappersFallBackSilently)
{
    struct Case
    {
        const char *proc;
        const char *out;
        QString (TDmData::*get)(const QString &);
        const char *fallback;
    };
    // The fallback differs in width from wrapper to wrapper: eight, two and four digits, each
    // ending in 1.
    const Case cases[] = {
        {"GETKEYVALUE", "@R_KEYVALUE", &TDmData::GetKeyValue, "00000001"},
        {"GETKEYVALUE00", "@R_KEYVALUE", &TDmData::GetKeyValue00, "01"},
        {"GETKEYVALUE4", "@R_KeyValue", &TDmData::GetKeyValue4, "0001"},
    };
    QString mode;
    for (const Case &c : cases) {
        const QString out = QLatin1String(c.out);
        // mode is captured by reference so that one registered body can act differently from call
        // to call; out is captured by value because it ends with this pass of the loop.
        procs.add(fakeProc(QLatin1String(c.proc), {pin("@TABLENAME"), pout(c.out)}, [&mode, out](ProcedureContext &ctx) {
            if (mode == QLatin1String("fail"))
                failCall();
            if (mode == QLatin1String("key"))
                ctx.setOutput(out, QStringLiteral("K-") + ctx.text(QStringLiteral("@TABLENAME")));
        }));
    }
    for (const Case &c : cases) {
        mode = QStringLiteral("key");
        EXPECT_EQ((dm.get()->*c.get)(QStringLiteral("STOREXSCKM")), QStringLiteral("K-STOREXSCKM")) << c.proc;
        // In this mode the body sets no output. The call itself succeeded, so the result is an
        // empty key; the fallback is kept for a call that throws, as the next step shows.
        mode = QStringLiteral("null");
        EXPECT_EQ((dm.get()->*c.get)(QStringLiteral("STOREXSCKM")), QString()) << c.proc;
        mode = QStringLiteral("fail");
        EXPECT_EQ((dm.get()->*c.get)(QStringLiteral("STOREXSCKM")), QLatin1String(c.fallback)) << c.proc;
    }
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_P(DmDataTest, BillNumbers)
{
    QStringList seen;
    bool fail = false;
    // The number comes back as the return value, with room for 30 characters, and not as an output
    // parameter like in the key procedures.
    procs.add(fakeProc(QStringLiteral("GET_BILL_NO"),
                       {pin("@Table"), pin("@sysdate"), pin("@INOUTFlag"),
                        {QStringLiteral("@bill_no_selfd"), ParamDirection::ReturnValue, QMetaType::QString, 30}},
                       [&](ProcedureContext &ctx) {
                           if (fail)
                               failCall();
                           seen = {ctx.text(QStringLiteral("@Table")), ctx.text(QStringLiteral("@sysdate")),
                                   ctx.text(QStringLiteral("@INOUTFlag"))};
                           ctx.setOutput(QStringLiteral("@bill_no_selfd"), QStringLiteral("XK201603-0001"));
                       }));
    procs.add(fakeProc(QStringLiteral("Check_BILL_NO"), {pin("@Table"), pin("@BILLCODE"), pout("@FlagCun", QMetaType::Int)},
                       [&](ProcedureContext &ctx) {
                           if (fail)
                               failCall();
                           ctx.setOutput(QStringLiteral("@FlagCun"),
                                         ctx.text(QStringLiteral("@BILLCODE")) == QLatin1String("TAKEN") ? 1 : 0);
                       }));

    EXPECT_EQ(dm->GetBillNo(QStringLiteral("STOREXSCKM"), QStringLiteral("20160305"), QStringLiteral("XK")),
              QStringLiteral("XK201603-0001"));
    // The wrapper rewrites the date on its way: 20160305 goes in and the procedure receives
    // 2016-03-05.
    EXPECT_EQ(seen, QStringList({QStringLiteral("STOREXSCKM"), QStringLiteral("2016-03-05"), QStringLiteral("XK")}));
    EXPECT_EQ(dm->CheckBillNo(QStringLiteral("STOREXSCKM"), QStringLiteral("TAKEN")), 1);
    EXPECT_EQ(dm->CheckBillNo(QStringLiteral("STOREXSCKM"), QStringLiteral("FREE")), 0);
    EXPECT_EQ(dialogs.count(), 0);

    // After a failure CheckBillNo returns 0, the same as for a free number, and GetBillNo returns
    // an empty text. Only the message tells the user that something went wrong, and each of the
    // two calls shows one.
    fail = true;
    EXPECT_EQ(dm->GetBillNo(QStringLiteral("STOREXSCKM"), QStringLiteral("20160305"), QStringLiteral("XK")), QString());
    EXPECT_EQ(dm->CheckBillNo(QStringLiteral("STOREXSCKM"), QStringLiteral("TAKEN")), 0);
    ASSERT_EQ(dialogs.count(), 2);
    for (const DialogRequest &box : dialogs.shown) {
        EXPECT_EQ(box.text, QStringLiteral("没有正常取得单据号"));
        EXPECT_EQ(box.caption, ApplicationTitle());
        EXPECT_EQ(box.icon, DialogIcon::None);
    }
}

TEST_P(DmDataTest, PriceAndStockWrappers)
{
    QVariant value = 2345.5;
    bool fail = false;
    // Gives each output its own value so that swapped outputs are noticed: with value 2345.5 the
    // first gets 2345.5 and the second 2346.5, since n grows after each use. A null value is
    // passed on as null to all of them.
    auto outputs = [&](ProcedureContext &ctx, std::initializer_list<const char *> names) {
        if (fail)
            failCall();
        double n = 0;
        for (const char *name : names)
            ctx.setOutput(QLatin1String(name), value.isNull() ? value : QVariant(value.toDouble() + n++));
    };
    procs.add(fakeProc(QStringLiteral("GET_EPRICE"), {pin("@GOODSID"), pin("@STOREID"), pout("@EPRICE", QMetaType::Double)},
                       [&](ProcedureContext &ctx) { outputs(ctx, {"@EPRICE"}); }));
    procs.add(fakeProc(QStringLiteral("GETXSPrice"),
                       {pin("@GoodsID"), pout("@DXSPrice", QMetaType::Double), pout("@MXSPrice", QMetaType::Double)},
                       [&](ProcedureContext &ctx) { outputs(ctx, {"@DXSPrice", "@MXSPrice"}); }));
    procs.add(fakeProc(QStringLiteral("GET_MQTY_EQTY_2011"),
                       {pin("@GOODSID"), pin("@STOREID"), pout("@MEQTY", QMetaType::Double), pout("@EQTY", QMetaType::Double)},
                       [&](ProcedureContext &ctx) { outputs(ctx, {"@MEQTY", "@EQTY"}); }));

    // All numbers start at 9, a value no procedure returns here, so a field the fill-ins skip is
    // recognisable. MQTY and EQTY stay text columns; columns 2, 3, 6 and 7 are turned into numbers
    // below.
    MemoryDataSet line({QStringLiteral("GOODSID"), QStringLiteral("StoreID"), QStringLiteral("DXSPrice"),
                        QStringLiteral("MXSPrice"), QStringLiteral("MQTY"), QStringLiteral("EQTY"),
                        QStringLiteral("UNITPRICE"), QStringLiteral("PRICE")},
                       {{QStringLiteral("G1"), QStringLiteral("S1"), 9, 9, QStringLiteral("9"), QStringLiteral("9"), 9, 9}});
    for (int column : {2, 3, 6, 7})
        line.setColumnType(column, QMetaType::Double);
    line.open();
    line.edit();
    auto number = [&](const char *f) { return line.fieldByName(QLatin1String(f))->asDecimal(); };
    auto text = [&](const char *f) { return line.fieldByName(QLatin1String(f))->asString(); };
    // Runs the three fill-ins on the same row, one after another, so a single round covers the
    // sales prices, the stock quantities and the stocktaking fields.
    auto fillAll = [&] {
        dm->FillSalesPrice(&line);
        dm->FillStoreQty(&line);
        dm->FillStocktakingBookQty(&line);
    };

    EXPECT_EQ(dm->GetCostPrice(QStringLiteral("G1"), QStringLiteral("S1")), 2345.5_d);
    fillAll();
    EXPECT_EQ(number("DXSPrice"), 2345.5_d);
    EXPECT_EQ(number("MXSPrice"), 2346.5_d);
    EXPECT_EQ(text("MQTY"), QStringLiteral("2345.5"));
    EXPECT_EQ(text("EQTY"), QStringLiteral("2346.5"));
    EXPECT_EQ(number("UNITPRICE"), 2345.5_d);
    EXPECT_EQ(number("PRICE"), 2346.5_d);

    // An item never stocked or priced: null outputs.
    value = QVariant();
    EXPECT_EQ(dm->GetCostPrice(QStringLiteral("G1"), QStringLiteral("S1")), 0_d);
    fillAll();
    EXPECT_EQ(number("DXSPrice"), 0_d);
    EXPECT_EQ(number("MXSPrice"), 0_d);
    // Null is treated in two ways: the text quantities become null, while the prices and UNITPRICE
    // become 0.
    EXPECT_TRUE(line.fieldByName(QStringLiteral("MQTY"))->isNull());
    EXPECT_TRUE(line.fieldByName(QStringLiteral("EQTY"))->isNull());
    EXPECT_EQ(number("UNITPRICE"), 0_d);

    // A failed call: prices to 0, quantities untouched, no message.
    value = 7.0;
    // Known values go in first, so that a field set to 0 can be told from one left alone. After
    // the failed calls DXSPrice is 0, whereas MQTY and UNITPRICE still hold 5.
    line.setFieldValue(QStringLiteral("MQTY"), QStringLiteral("5"));
    line.setFieldValue(QStringLiteral("UNITPRICE"), 5);
    line.setFieldValue(QStringLiteral("DXSPrice"), 5);
    fail = true;
    EXPECT_EQ(dm->GetCostPrice(QStringLiteral("G1"), QStringLiteral("S1")), 0_d);
    fillAll();
    EXPECT_EQ(number("DXSPrice"), 0_d);
    EXPECT_EQ(text("MQTY"), QStringLiteral("5"));
    EXPECT_EQ(number("UNITPRICE"), 5_d);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_P(DmDataTest, AllPricesFillTheReferenceRow)
{
    const QStringList prices{
        QStringLiteral("DXSTOPPRICE"), QStringLiteral("DXSDOWNPRICE"), QStringLiteral("DXSAVGPRICE"),
        QStringLiteral("MXSTOPPRICE"), QStringLiteral("MXSDOWNPRICE"), QStringLiteral("MXSAVGPRICE"),
        QStringLiteral("DCGTOPPRICE"), QStringLiteral("DCGDOWNPRICE"), QStringLiteral("DCGAVGPRICE"),
        QStringLiteral("MCGTOPPRICE"), QStringLiteral("MCGDOWNPRICE"), QStringLiteral("MCGAVGPRICE")};
    QList<ProcedureParam> params{pin("@GOODSID")};
    // Builds 14 outputs: the twelve prices and the two quantities, each with the @ in front.
    for (const QString &p : prices + QStringList{QStringLiteral("MEQTY"), QStringLiteral("EQTY")})
        params.append({QLatin1Char('@') + p, ParamDirection::Output, QMetaType::Double, 0});
    QString goods;
    procs.add(fakeProc(QStringLiteral("GETALLPRICE"), params, [&](ProcedureContext &ctx) {
        goods = ctx.text(QStringLiteral("@GOODSID"));
        // Gives the prices 1000 to 1011 in list order, so two mixed-up fields cannot both pass.
        // The names are passed without the @ here, and the values are expected to arrive all the
        // same.
        for (int i = 0; i < prices.size(); ++i)
            ctx.setOutput(prices[i], 1000.0 + i);
        ctx.setOutput(QStringLiteral("@MEQTY"), 120.0);
        ctx.setOutput(QStringLiteral("@EQTY"), 3.125);
    }));
    QStringList columns = prices;
    columns << QStringLiteral("STOREMQTY") << QStringLiteral("STOREDQTY") << QStringLiteral("GOODSID");
    // One row with as many nulls as there are columns; only GOODSID is set before the fill-in
    // runs.
    MemoryDataSet row(columns, {QVariantList(columns.size())});
    row.open();
    row.edit();
    row.setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G7"));
    dm->FillAllPrices(&row);
    EXPECT_EQ(goods, QStringLiteral("G7"));
    for (int i = 0; i < prices.size(); ++i)
        EXPECT_EQ(row.fieldByName(prices[i])->asDecimal(), Decimal(1000 + i)) << prices[i].toStdString();
    // The quantities land under other names, MEQTY in STOREMQTY and EQTY in STOREDQTY, as text
    // without trailing zeros: 120.0 becomes 120.
    EXPECT_EQ(row.fieldValue(QStringLiteral("STOREMQTY")).toString(), QStringLiteral("120"));
    EXPECT_EQ(row.fieldValue(QStringLiteral("STOREDQTY")).toString(), QStringLiteral("3.125"));
}

TEST_P(DmDataTest, NewSteelItemGetsKeyAndCodeFromItsCategory)
{
    QString category;
    bool emptyKey = false;
    // Returns code and key together. The category is remembered to show which one was asked for,
    // and the key is left unset when the test wants the second way of numbering.
    procs.add(fakeProc(QStringLiteral("GETKEYCodeKEYVALUE"),
                       {pin("@TABLENAME"), pin("@Lcode"), pout("@R_KEYCode"), pout("@R_KeyValue")},
                       [&](ProcedureContext &ctx) {
                           category = ctx.text(QStringLiteral("@Lcode"));
                           ctx.setOutput(QStringLiteral("@R_KEYCode"), category + QStringLiteral("-007"));
                           if (!emptyKey)
                               ctx.setOutput(QStringLiteral("@R_KeyValue"), QStringLiteral("K007"));
                       }));
    procs.add(fakeProc(QStringLiteral("GETKEYVALUE"), {pin("@TABLENAME"), pout("@R_KEYVALUE")}, [](ProcedureContext &ctx) {
        ctx.setOutput(QStringLiteral("@R_KEYVALUE"), QStringLiteral("N-") + ctx.text(QStringLiteral("@TABLENAME")));
    }));
    // A new item takes its category from the row on which Look_GoodsType stands, so the cursor has
    // to be on 0102 before append().
    ASSERT_TRUE(dm->Look_GoodsType->locate(QStringLiteral("LCODE"), QStringLiteral("0102")));

    struct Expect { bool emptyKey; const char *key; const char *code; };
    // With a key, the item gets K007 and the code 0102-007. Without one, GETKEYVALUE is asked for
    // GOODS and its answer N-GOODS serves as both key and code, so the 0102-007 already returned
    // is dropped.
    for (const Expect &e : {Expect{false, "K007", "0102-007"}, Expect{true, "N-GOODS", "N-GOODS"}}) {
        emptyKey = e.emptyKey;
        dm->AQryGOODS->append();
        EXPECT_EQ(category, QStringLiteral("0102"));
        EXPECT_EQ(dm->AQryGOODS->fieldValue(QStringLiteral("GOODSID")).toString(), QLatin1String(e.key));
        EXPECT_EQ(dm->AQryGOODS->fieldValue(QStringLiteral("CODE")).toString(), QLatin1String(e.code));
        EXPECT_EQ(dm->AQryGOODS->fieldByName(QStringLiteral("INF_COSTINGTYPEID"))->asInteger(), 1);
        EXPECT_EQ(dm->AQryGOODS->fieldValue(QStringLiteral("LCODE")).toString(), QStringLiteral("0102"));
        // Discards the row, so nothing is stored and the second case starts with a fresh append.
        dm->AQryGOODS->cancel();
    }
}

TEST_P(DmDataTest, RecalcPeriodCostReportsFailuresAndLeavesNoWaitWindow)
{
    SystemInfo.CurYYYYMM = QStringLiteral("201603");
    // An invalid flag makes the procedure throw; a valid one is returned as its result.
    QVariant flag;
    QString period;
    QString shownText;
    procs.add(fakeProc(QStringLiteral("STORE_Calculate_Aprice"), {pin("@Curr_YYYYMM"), pout("@flagreturn", QMetaType::Int)},
                       [&](ProcedureContext &ctx) {
                           period = ctx.text(QStringLiteral("@Curr_YYYYMM"));
                           // Looks at the screen while the procedure runs, the only moment when
                           // the wait window is due. Anything other than exactly one visible box
                           // gives an empty text, which fails the comparison below.
                           const auto boxes = visibleWaitBoxes();
                           shownText = boxes.size() == 1 ? boxes.first()->Panel1->text() : QString();
                           if (!flag.isValid())
                               failCall();
                           ctx.setOutput(QStringLiteral("@flagreturn"), flag);
                       }));
    struct Case { QVariant flag; const char *message; };
    // Three endings: 2 is success and stays silent; 1 is a failure reported by the procedure, with
    // 000 in its message; a thrown error gives the same message without 000.
    const Case cases[] = {
        {2, nullptr},
        {1, "不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！"},
        {QVariant(), "不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        flag = c.flag;
        // Emptied for each case, so that a text seen in an earlier round cannot pass for this one.
        shownText.clear();
        dm->RecalcPeriodCost();
        EXPECT_EQ(period, QStringLiteral("201603"));
        EXPECT_EQ(shownText, QStringLiteral("正在进行重算本期成本工作，请稍候......"));
        // Has to hold after a thrown error too, so the window must be closed on that path as well.
        EXPECT_TRUE(visibleWaitBoxes().isEmpty());
        if (!c.message) {
            EXPECT_EQ(dialogs.count(), 0);
            continue;
        }
        ASSERT_EQ(dialogs.count(), 1) << c.message;
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    }
    SystemInfo.clear();
}

NORVIK_ENGINE_TESTS(DmDataTest);

// --- without a database ---

TEST(DmDataRules, InvoiceTypeNames)
{
    // The numbers 1 to 3 have names. 0, 4 and -1 lie just outside or below that range and must
    // give an empty text.
    const std::pair<int, QString> cases[] = {
        {1, QStringLiteral("收据")}, {2, QStringLiteral("普通发票")}, {3, QStringLiteral("增值税发票")},
        {0, QString()}, {4, QString()}, {-1, QString()},
    };
    for (const auto &[flag, name] : cases)
        EXPECT_EQ(TDmData::GetInvoiceTypeName(flag), name) << flag;
}

TEST(DmDataRules, BundlesAndPieces)
{
    struct Case { double qty; double rate1; const char *expected; };
    // With a Rate1, the quantity is split into whole bundles and a rest in pieces: 25 / 10 gives 2
    // bundles and 5 pieces. A part that is zero is left out, so 5 / 10 gives just 5 pieces and a
    // quantity of 0 gives an empty text. With a Rate1 of 0 everything is pieces. The minus sign
    // appears once, in front: -0.7 / 0.2 is 3 bundles and 0.1 left. Large and tiny numbers are
    // written out without an exponent, and a third is cut at 15 decimals.
    const Case cases[] = {
        {25, 10, "2捆5支"},
        {-20, 10, "-2捆"},
        {7.5, 0, "7.5支"},
        {5, 10, "5支"},
        {-7.25, 0, "-7.25支"},
        {0, 10, ""},
        {20.5, 10, "2捆0.5支"},
        {1.0 / 3.0, 0, "0.333333333333333支"},
        {123456789012345, 0, "123456789012345支"},
        // Bundles of a tenth are counted in decimals: 0.7 / 0.1 is 6.999… in binary.
        {0.7, 0.1, "7捆"},
        {0.3, 0.1, "3捆"},
        {-0.7, 0.2, "-3捆0.1支"},
        {1.000001, 0.25, "4捆0.000001支"},
        // 12 × 10288065 = 123456780, and 9.5 left.
        {123456789.5, 12, "10288065捆9.5支"},
    };
    MemoryDataSet row({QStringLiteral("UnitQTY"), QStringLiteral("Rate1"), QStringLiteral("unit1"),
                       QStringLiteral("Unit"), QStringLiteral("FuZhuQTY")},
                      {{0, 0, QStringLiteral("捆"), QStringLiteral("支"), QString()}});
    // Quantity and rate become real numbers, so the function receives binary values such as 0.7
    // and has to deal with their rounding itself.
    row.setColumnType(0, QMetaType::Double);
    row.setColumnType(1, QMetaType::Double);
    row.open();
    // The same row serves all cases, so FuZhuQTY still holds the previous result each time. The
    // case with quantity 0 therefore also shows that an old text is cleared.
    for (const Case &c : cases) {
        row.edit();
        row.setFieldValue(QStringLiteral("UnitQTY"), c.qty);
        row.setFieldValue(QStringLiteral("Rate1"), c.rate1);
        // Called on the class without a TDmData object; the unit names are taken from the row,
        // unit1 for bundles and Unit for pieces.
        TDmData::FillFuZhuQty(&row);
        EXPECT_EQ(row.fieldValue(QStringLiteral("FuZhuQTY")).toString(), QString::fromUtf8(c.expected))
            << c.qty << " / " << c.rate1;
        row.post();
    }
}
