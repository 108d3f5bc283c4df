#pragma once

#include "support/OpenForms.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "database/TreeProcedures.h"
#include "platform/DataSet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

// The demo account set, connected through the data module as after login,
// with the key and tree procedures of the database.
class MasterDataTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        DemoData::generate(*conn);
        registerKeyProcedures(procs);
        registerTreeProcedures(procs);
        conn->setProcedureHost(&procs);
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setProcedureHost(&procs);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
    }

    void TearDown() override
    {
        deleteOpenForms();
        dm.reset();
        EngineTest::TearDown();
    }

    // A form shown as the menu shows it (its data opened on show).
    template <typename Form>
    Form *show(Form *form)
    {
        form->show();
        return form;
    }

    static void typeInto(QWidget *edit, const QString &text)
    {
        QTest::keyClicks(edit, text);
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return conn->scalar(sql, values);
    }

    // The texts of the message boxes shown so far.
    QStringList messages() const
    {
        QStringList texts;
        for (const DialogRequest &r : dialogs.shown)
            texts << r.text;
        return texts;
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
};

// Closes a form as its close button does and lets it be freed.
inline void closeAndFree(QWidget *form)
{
    QPointer<QWidget> alive(form);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
