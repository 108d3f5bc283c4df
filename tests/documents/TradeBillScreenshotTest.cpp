/*
 * Enters, saves and photographs one bill in each of four trade forms, so the result is a set of
 * pictures rather than checked figures. The fixture seeds goods, a store and the two parties,
 * connects a data module to the test database and fills in the login globals that the forms run
 * under. The test body then passes each form to one helper, which types a line, saves and writes
 * the PNG. The run is skipped unless a target folder is set and the engine is SQLite.
 */
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "documents/UFormCGDDBILL.h"
#include "documents/UFormStoreDouble.h"
#include "documents/UFormXSCKBILL.h"
#include "documents/UFormXSDDBILL.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QAbstractItemView>
#include <QDir>
#include <QProcessEnvironment>

#include <functional>
#include <memory>

namespace {

// Writes each trade bill with one saved bill as a PNG into the folder in
// NORVIK_SCREENSHOT_DIR when set, for comparing how the forms look.
class TradeBillScreenshotTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        // A skip here ends SetUp and the test body does not run, but TearDown still does, with dm
        // still null.
        if (folder.isEmpty() || GetParam() != SqlEngine::SQLite)
            GTEST_SKIP() << "NORVIK_SCREENSHOT_DIR not set";
        AccountSet::upgrade(*conn);
        registerAllProcedures(procs);
        conn->setProcedureHost(&procs);
        for (const char *sql : {
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, DSPRICE, STOREID, INF_COSTINGTYPEID)"
                 " VALUES ('G1', 'A01', '螺纹钢', 'Φ12', 0.888, 4200, 'S1', 1)",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME, LIUHFlag) VALUES ('S1', '01', '一号库', 1)",
                 "INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C1', 'C01', '鑫达钢铁')",
                 "INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V1', 'V01', '首钢')",
                 "UPDATE ACCINFO SET CG_TAXRATE = 13",
             })
            conn->exec(QString::fromUtf8(sql));
        dm = std::make_unique<TDmData>();
        // The data module has its own connection, so it needs the procedure host as well as conn.
        // Both point at procs, which must outlive them.
        dm->cntRemote->setProcedureHost(&procs);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        SystemInfo.LoginUserID = QStringLiteral("0002");
        SystemInfo.LoginUserName = QStringLiteral("张三");
        SystemInfo.LoginDate = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        SystemInfo.CurYYYYMM = QStringLiteral("202603");
        Global->OpenMasterSQL = QStringLiteral("1=1");
        Global->OpenDetailSQL = QStringLiteral("1=1");
    }

    void TearDown() override
    {
        dm.reset();
        SystemInfo.clear();
        EngineTest::TearDown();
    }

    // ActionNewExecute already supplies the first detail line, so the fields are set without
    // adding one. The line is posted before the bill is saved.
    void grab(TFormDoubleTableROOT *f, const char *partyField, const char *party, const char *file)
    {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QLatin1String(partyField), QLatin1String(party));
        DataSet *d = f->qryDetail;
        d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
        d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
        d->setFieldValue(QStringLiteral("UNITQTY"), 10);
        d->setFieldValue(QStringLiteral("QUANTITY"), 8);
        d->setFieldValue(QStringLiteral("UNITPRICE"), 4000);
        d->post();
        f->ActionPostExecute();
        f->resize(1200, 600);
        f->show();
        // QPixmap::save returns false when the folder does not exist, since it creates none.
        // EXPECT lets the remaining forms still be tried.
        EXPECT_TRUE(f->grab().save(QDir(folder).filePath(QLatin1String(file))));
    }

    QString folder;
    GlobalScope global;
    ScriptedDialogs dialogs;
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
};

} // namespace

TEST_P(TradeBillScreenshotTest, FourTradeBills)
{
    // The forms are locals, so they are destroyed before TearDown releases the data module.
    TFormXSCKBILL delivery;
    grab(&delivery, "CLIENTID", "C1", "delivery.png");
    TFormStoreDouble receipt;
    grab(&receipt, "VENDORID", "V1", "receipt.png");
    TFormXSDDBILL salesOrder;
    grab(&salesOrder, "CLIENTID", "C1", "sales-order.png");
    TFormCGDDBILL purchaseOrder;
    grab(&purchaseOrder, "VENDORID", "V1", "purchase-order.png");
}

NORVIK_ENGINE_TESTS(TradeBillScreenshotTest);
