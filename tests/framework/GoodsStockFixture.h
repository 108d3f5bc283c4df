/*
 * Prepares stock data and a connected data module for tests of the goods dialogs, and offers an
 * in-memory data set to receive bill lines. SetUp first fills the tables through conn and then
 * lets TDmData open its own connection from the same parameters.
 */
#pragma once

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <memory>

// An account set with three steel items in two stores, connected through
// the data module with the program's procedures.
class GoodsStockFixture : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', '01', '一号库'), ('S2', '02', '二号库')"));
        // The oddities are deliberate test data: G2 has a leading blank in its name and a percent
        // sign in its specification, and G3 has no default store.
        conn->exec(QStringLiteral(
            "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, STOREID, QieChangDu, QieKuanDu) VALUES "
            "('G1', 'C1', '圆钢', 'Φ20', '01.01', 'S1', 0, 0), "
            "('G2', 'C2', ' 角钢', '50%', '01.02', 'S2', 0, 0), "
            "('G3', 'C3', '扁钢', '10', '02', '', 0, 0)"));
        // The current month is set to 201603 below. For it G1 has stock in two stores, while G2
        // has a zero row there and its real amounts in the month before.
        conn->exec(QStringLiteral("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, EMQTY, EQTY) VALUES "
                                  "('201603', 'G1', 'S1', 5, 1.5), ('201603', 'G1', 'S2', 2, 0.5), "
                                  "('201602', 'G2', 'S1', 4, 1), ('201603', 'G2', 'S1', 0, 0)"));
        conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '201603' WHERE optionname = 'YYYYMM'"));
        registerAllProcedures(procs);
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setProcedureHost(&procs);
        // The link string says where to connect, so it has to be in place before ConnectDatabase.
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
    }
    void TearDown() override
    {
        // The data module goes before the base class takes down the test database it is connected
        // to.
        dm.reset();
        EngineTest::TearDown();
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    // Declared before dm, which is given a pointer to it: members are destroyed in reverse order,
    // so the registry outlives the module.
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
};

// Bill lines held in memory.
class BillLines : public DataSet
{
public:
    BillLines()
    {
        // Columns and types must be complete before open, since fetch hands out m_rows as it
        // stands. The order of the types follows that of the columns.
        m_rows.columns = {QStringLiteral("GOODSID"), QStringLiteral("UnitQty"), QStringLiteral("QUANTITY"),
                          QStringLiteral("STOREID")};
        m_rows.types = {QMetaType::QString, QMetaType::Double, QMetaType::Double, QMetaType::QString};
        setReadOnly(false);
        setWriteMode(WriteMode::Cached);
        open();
    }

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};
