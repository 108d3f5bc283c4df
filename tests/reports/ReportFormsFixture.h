#pragma once

#include "database/StockTestFixture.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "support/OpenForms.h"
#include "support/ScriptedDialogs.h"
#include "platform/DataSet.h"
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

    // Every line of `view` and of `other` in the same order: the same
    // columns, typed alike, and the same values.
    void expectSameLines(const QString &view, const QString &other)
    {
        const QString order = QStringLiteral(" ORDER BY BILLTYPE, BILLID, ITEMNO");
        DataSet a(conn.get(), QStringLiteral("SELECT * FROM ") + view + order);
        DataSet b(conn.get(), QStringLiteral("SELECT * FROM ") + other + order);
        a.open();
        b.open();
        ASSERT_GT(b.recordCount(), 0);
        ASSERT_EQ(a.recordCount(), b.recordCount());
        ASSERT_EQ(a.fieldCount(), b.fieldCount());
        for (int c = 0; c < a.fieldCount(); ++c) {
            const Field *fa = a.field(c);
            const Field *fb = b.field(c);
            const std::string name = fb->fieldName().toStdString();
            EXPECT_EQ(fa->fieldName().compare(fb->fieldName(), Qt::CaseInsensitive), 0) << name;
            EXPECT_EQ(fa->dataType(), fb->dataType()) << name;
            EXPECT_EQ(fa->scale(), fb->scale()) << name;
            for (int r = 0; r < a.recordCount(); ++r) {
                const QVariant va = a.rowValue(r, c);
                const QVariant vb = b.rowValue(r, c);
                EXPECT_EQ(va.isNull(), vb.isNull()) << name << " row " << r;
                EXPECT_EQ(va.toString(), vb.toString()) << name << " row " << r;
            }
        }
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
