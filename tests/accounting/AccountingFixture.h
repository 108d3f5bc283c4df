/*
 * Prepares an upgraded test account set whose current and first period are both 201603, then
 * connects and logs in a data module against it. Tests derive from the class, script modal dialogs
 * through onDialog() and read results back with value(). The test connection and the module's own
 * connection share one procedure registry.
 */
#pragma once

#include "accounting/ModalDialogs.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "platform/SqlCommand.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QDialog>

#include <memory>

// An account set in its first accounting period, connected through the data
// module as after login, with the database's procedures.
class AccountingTest : public EngineTest
{
protected:
    static inline const QString Period = QStringLiteral("201603");

    void SetUp() override
    {
        // Must come first: conn and db, used below, are set up by the base class.
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'CW_YYYYMM'"), {Period});
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1"));
        registerAllProcedures(procs);
        conn->setProcedureHost(&procs);
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setProcedureHost(&procs);
        // The link has to be set before ConnectDatabase() uses it.
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        dm->SetLoginGlobals(QStringLiteral("0001"), QStringLiteral("张会计"), QDateTime(QDate(2016, 3, 5), QTime()),
                            Period, Period);
    }

    void TearDown() override
    {
        // Drops the test's dialog function, which may hold references to locals that are gone.
        ModalDialogs::setRunner({});
        // Releases the module before the base class takes down the database it is connected to.
        dm.reset();
        SystemInfo.clear();
        EngineTest::TearDown();
    }

    // Answers the next modal dialogs with a function of the dialog.
    void onDialog(std::function<int(QDialog &)> answer) { ModalDialogs::setRunner(std::move(answer)); }

    QVariant value(const QString &sql, const QVariantList &values = {}) { return conn->scalar(sql, values); }

    void addAccount(const QString &code, const QString &name, const QString &parent, int category = 2)
    {
        conn->execCommand(QStringLiteral("INSERT INTO Iteminfo (itembm, itemmc, PrevNO, zl, jhd, kmjc, Detailflag) "
                                         "VALUES (?, ?, ?, ?, -1, 0, 1)"),
                          {code, name, parent, category});
        // Recomputes the full names after each insert, so parents should be added before their
        // children.
        SqlCommand::execute(*conn, QStringLiteral("exec Update_Iteminfo_fullname_ALL"));
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    // Declared before dm, so it outlives the module that points to it.
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
};
