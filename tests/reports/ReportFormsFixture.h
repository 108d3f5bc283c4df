#pragma once

#include "database/StockTestFixture.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "support/OpenForms.h"
#include "platform/Report.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <memory>

// Books with a data module logged in on them, as the report forms expect:
// previews are recorded instead of shown, and every form left open is
// closed after the test.
class ReportFormsTest : public StockFixture
{
protected:
    void TearDown() override
    {
        deleteOpenForms();
        dm.reset();
        Report::setPresenter({});
        SystemInfo.clear();
        StockFixture::TearDown();
    }

    // The data module as after login: its look-up lists read now.
    void login()
    {
        dm.reset();
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setProcedureHost(&registry);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        SystemInfo.CurYYYYMM = period();
    }

    // Logs in and records the previews from here on.
    void openSession()
    {
        login();
        Report::setPresenter([this](QDialog &dialog) { presented << dialog.windowTitle(); });
    }

    std::unique_ptr<TDmData> dm;
    QStringList presented;
};
