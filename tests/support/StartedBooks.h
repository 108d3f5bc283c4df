#pragma once

// An account set with the database's procedures whose stock books start in
// March 2026, and the data module connected as after a login.
#include "support/BookRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/StoredProc.h"

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

#include <memory>

class StartedBooksTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerAllProcedures(procs);
        conn->setProcedureHost(&procs);
    }

    void TearDown() override
    {
        dm.reset();
        SystemInfo.clear();
        EngineTest::TearDown();
    }

    void exec(const char *sql) { conn->exec(QString::fromUtf8(sql)); }
    // The account set's master data, written a row a call.
    BookRows books() { return BookRows(*conn); }

    // Posts an opening stock of one line and starts the books in March 2026.
    void startBooks(const QString &goods, const QString &store, double qty, double price)
    {
        conn->exec(QStringLiteral("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', ?, '202603')"),
                   {QDate(2026, 3, 1)});
        conn->exec(QStringLiteral("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                  "UNITPRICE) VALUES ('O1-1', 'O1', ?, ?, 0, ?, 1, ?)"),
                   {goods, store, qty, price});
        call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("O1")},
                                             {QStringLiteral("@TABLENAME"), QStringLiteral("STORECSHM")}});
        call(QStringLiteral("SM_Data_START"), {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                                               {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}});
    }

    // The data module on the account set, user 张三 on 2026-03-05.
    void connectDataModule()
    {
        dm = std::make_unique<TDmData>();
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

    // Calls a procedure as the client does; every parameter's value after.
    QVariantMap call(const QString &name, const QVariantMap &inputs = {})
    {
        const Procedure *proc = procs.find(name);
        EXPECT_NE(proc, nullptr) << name.toStdString();
        StoredProc sp(conn.get(), name);
        for (const ProcedureParam &p : proc->params)
            sp.addParam(p.name, p.direction, p.type, p.size, inputs.value(p.name));
        sp.execProc();
        QVariantMap out;
        for (const ProcParam &p : sp.params())
            out.insert(p.name, p.value);
        return out;
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
};
