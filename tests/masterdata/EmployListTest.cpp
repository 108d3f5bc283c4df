/*
 * Runs the employee window through inserting, exporting and photo handling, checking the stored
 * row through SQL after each step. The photo test makes a real JPEG in memory, stores it through
 * the form and follows the same bytes into the table and out to a file. Files go to a temporary
 * directory owned by the fixture object, and dialog answers are queued before the call that needs
 * them.
 */
#include "MasterDataFixture.h"

#include "masterdata/UFormEMPLOY.h"

#include <QBuffer>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

class EmployListTest : public MasterDataTest
{
protected:
    // Encodes a small red square through a buffer that writes straight into bytes. It has to be a
    // genuine image, because the form must be able to decode it for display.
    static QByteArray jpeg()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    // A NULL photo and a zero-length one both come back as an empty array, so callers can test for
    // removal with isEmpty.
    QByteArray storedPhoto(const QString &key)
    {
        return scalar(QStringLiteral("SELECT EmployIMAGE FROM EMPLOY WHERE EMPID = ?"), {key}).toByteArray();
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // directory, which is deleted with the object.
    QTemporaryDir dir;
};

TEST_P(EmployListTest, NewEmployeeTakesKeyAsCodeAndIsSavedEvenWithoutCodeOrName)
{
    auto *form = show(new TFormEMPLOY);
    DataSet *ds = form->AQryEMPLOY;
    EXPECT_FALSE(form->birthdayEdit->isEnabled());
    form->ActionNewExecute();
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    const QString key = ds->fieldValue(QStringLiteral("EMPID")).toString();
    EXPECT_EQ(ds->fieldValue(QStringLiteral("CODE")).toString(), key);
    EXPECT_TRUE(form->birthdayEdit->isEnabled());
    EXPECT_FALSE(form->cxDBTreeList2013->isEnabled());

    // Clears the code that New filled in, to show that Save accepts a row without one. The name is
    // never set either.
    ds->setFieldValue(QStringLiteral("CODE"), QString());
    form->birthdayEdit->setDate(QDate(1990, 2, 28));
    ASSERT_TRUE(form->empTypeCombo->choose(QStringLiteral("02")));
    form->ActionPostExecute();
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_TRUE(form->cxDBTreeList2013->isEnabled());
    // COALESCE treats NULL and an empty string alike, so the check holds whichever of the two was
    // stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOY WHERE EMPID = ? AND COALESCE(CODE, '') = ''"), {key}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT BIRTHDAY FROM EMPLOY WHERE EMPID = ?"), {key}).toDate(), QDate(1990, 2, 28));
    // After the save the row shows the type's name, not just the chosen code 02. The expected text
    // is read from EMPTYPE, so it follows the test data.
    EXPECT_EQ(ds->fieldValue(QStringLiteral("EMPTYPEName")).toString(),
              scalar(QStringLiteral("SELECT NAME FROM EMPTYPE WHERE CODE = '02'")).toString());
    // The salesman pickers of the bill forms see the new employee.
    EXPECT_TRUE(dm->Look_YEWUYUAN->locate(QStringLiteral("EMPID"), key));
}

TEST_P(EmployListTest, ExportProposesTitleAndDayAndWritesSylkOnlyWhenAFileIsChosen)
{
    auto *form = show(new TFormEMPLOY);
    form->ToolButtonDataToClick(QDate(2016, 3, 5));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    // Month and day are not padded: 5 March 2016 becomes 201635. The date is passed in to keep the
    // name independent of the day of the run.
    EXPECT_EQ(dialogs.saveRequests[0].fileName, QStringLiteral("员工资料201635"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString path = dir.filePath(QStringLiteral("staff.html"));
    dialogs.answerSaveFile(path);
    form->ToolButtonDataToClick(QDate(2016, 3, 5));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sylk = file.readAll();
    // The content is SYLK even though the chosen name ends in html.
    EXPECT_TRUE(sylk.startsWith("ID;"));
    EXPECT_TRUE(sylk.contains(form->AQryEMPLOY->fieldValue(QStringLiteral("CODE")).toString().toLatin1()));
}

TEST_P(EmployListTest, PhotoIsStoredKeptOnNoClearedOnYesAndExportedAsIs)
{
    auto *form = show(new TFormEMPLOY);
    DataSet *ds = form->AQryEMPLOY;
    const QString key = ds->fieldValue(QStringLiteral("EMPID")).toString();
    const QByteArray picture = jpeg();
    form->storePhoto(picture);
    // storePhoto saves by itself: the dataset is back in browse without a call to
    // ActionPostExecute.
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(storedPhoto(key), picture);
    EXPECT_FALSE(form->DBImage1->pixmap().isNull());

    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    dialogs.answerSaveFile(path);
    form->Button3Click();
    EXPECT_EQ(dialogs.saveRequests.last().defaultSuffix, QStringLiteral("jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte equality shows that the picture is written out as stored; encoding a JPEG again could
    // change its bytes.
    EXPECT_EQ(file.readAll(), picture);

    dialogs.answer(DialogButton::No);
    form->Button2Click();
    EXPECT_EQ(messages().last(), QStringLiteral("确定要删除图象？"));
    EXPECT_EQ(storedPhoto(key), picture);
    dialogs.answer(DialogButton::Yes);
    form->Button2Click();
    EXPECT_TRUE(storedPhoto(key).isEmpty());
    EXPECT_TRUE(form->DBImage1->pixmap().isNull());
}

NORVIK_ENGINE_TESTS(EmployListTest);
