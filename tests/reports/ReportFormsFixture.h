#pragma once

#include "database/StockTestFixture.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "support/OpenForms.h"
#include "support/ScriptedDialogs.h"
#include "platform/Report.h"
#include "reports/UFormReportBase.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Where a test leaves pictures and prints of its windows to look at
// (NORVIK_SCREENSHOT_DIR); empty: nowhere.
inline QString pictureFolder()
{
    return qEnvironmentVariable("NORVIK_SCREENSHOT_DIR");
}

struct PrintAndExport
{
    QString exportTitle;                // the file name offered starts with it
    QByteArray exportStart = "ID;";     // the file written starts with it; empty: not read
    QString suffix = QStringLiteral(".xls");
    QSize picture{1100, 420};
};

// Prints a queried form through its template into a PDF and exports its
// rows, both into `folder`; with a picture folder the PDF goes there, with a
// picture of the form beside it.
inline void printAndExport(TFormReportBase &form, ScriptedDialogs &dialogs, const QString &folder,
                           const PrintAndExport &expected)
{
    const QString name = form.definition().formName;
    const QString pictures = pictureFolder();
    form.print();
    ASSERT_TRUE(form.report()->hasTemplate());
    const QString pdf = QDir(pictures.isEmpty() ? folder : pictures).filePath(name + QStringLiteral(".pdf"));
    QString error;
    ASSERT_TRUE(form.report()->printToPdf(pdf, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    const QString sheet = QDir(folder).filePath(name + expected.suffix);
    dialogs.answerSaveFile(sheet);
    EXPECT_TRUE(form.exportData());
    EXPECT_TRUE(dialogs.saveRequests.last().fileName.startsWith(expected.exportTitle));
    if (!expected.exportStart.isEmpty()) {
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(expected.exportStart));
    }
    if (!pictures.isEmpty()) {
        form.resize(expected.picture);
        form.show();
        form.grab().save(QDir(pictures).filePath(name + QStringLiteral(".png")));
    }
}
