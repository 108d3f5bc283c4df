// 现金流量金额分配: the lines of the vouchers that move cash and their
// allocation.
#include "ReportFixture.h"

#include "core/FormRegistry.h"
#include "database/CashFlow.h"
#include "platform/DataGrid.h"
#include "reports/CashFlowAllocationList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Vouchers are written straight into the tables and then read back through the cash-flow list
// form. SetUp() stores three of them: C1 debits 1001, C2 credits 1002, and N1 touches neither
// account and must stay out of the list. The first test goes from query to date filter,
// allocation, click and print on one form, so each step starts from the rows and dates the last
// one left. The second test triggers the same actions with no query made. The allocation dialog is
// replaced by a command registered in the test, which TearDown() takes out again.
class CashFlowList : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        voucher(QStringLiteral("C1"), QDate(2016, 3, 4), {{"1001", "500", "0"}, {"6001", "0", "500"}});
        voucher(QStringLiteral("C2"), QDate(2016, 4, 2), {{"1405", "80.20", "0"}, {"1002", "0", "80.20"}});
        voucher(QStringLiteral("N1"), QDate(2016, 3, 9), {{"1405", "60", "0"}, {"2202", "0", "60"}});
        login();
    }
    // The handler registered by the first test captures locals of that test by reference, so it
    // must be gone before anything could call it again. The second test registers none and still
    // passes through here.
    void TearDown() override
    {
        FormRegistry::unregisterCommand(QStringLiteral("ShowCashFlowAllocation"));
        ReportTest::TearDown();
    }

    struct Line
    {
        const char *account, *debit, *credit;
    };
    void voucher(const QString &id, const QDate &date, const QList<Line> &lines)
    {
        // A braced list is evaluated left to right, so ++m_count is done before m_count is read
        // and both columns get the same number. C1 is stored first and gets 1, which the list
        // later shows as 记1.
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode) "
                                         "VALUES (?, ?, ?, 1, ?, ?)"),
                          {id, date.toString(QStringLiteral("yyyyMM")), date, ++m_count, m_count});
        // Lines are keyed by voucher and position, such as C1-1 and C1-2.
        int n = 0;
        for (const Line &l : lines)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++n), id, QStringLiteral("摘要%1").arg(id),
                               QLatin1String(l.account), QLatin1String(l.debit), QLatin1String(l.credit)});
        // The marks are refreshed after the last line is in, since direct inserts are all that has
        // touched this voucher so far.
        CashFlow::refreshVoucherMarks(*conn, id);
    }
    // Gives the listed vouchers in list order, each once however many of its lines are shown. The
    // walk leaves the data set past its last row, so a caller must move it before reading a field.
    static QStringList vouchers(DataSet *ds)
    {
        QStringList ids;
        for (ds->first(); !ds->eof(); ds->next())
            ids << ds->fieldByName(QStringLiteral("BILLID"))->asString().trimmed();
        ids.removeDuplicates();
        return ids;
    }
    // Last voucher number given. It starts at 0 for each test because the framework builds a new
    // fixture object every time.
    int m_count = 0;
};

TEST_P(CashFlowList, ListsCashVouchersByDateAndAllocatesTheClickedOne)
{
    auto *form = new TFormCW_XianJIN;
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("现金流量金额分配"));
    // The dates start at today's; unticked they do not narrow the list.
    EXPECT_EQ(form->dates()->start()->date(), QDate::currentDate());
    form->query();
    EXPECT_EQ(vouchers(form->dataSet()), (QStringList{"C1", "C2"}));
    form->dataSet()->first();
    EXPECT_EQ(form->dataSet()->fieldByName(QStringLiteral("NewCredCode"))->asString(), QStringLiteral("记1"));
    EXPECT_EQ(form->dataSet()->fieldByName(QStringLiteral("ItemName"))->asString().trimmed(),
              QStringLiteral("1001    库存现金"));

    form->dates()->box()->setChecked(true);
    // C2 of 2 April falls out of this range. N1 of 9 March lies inside it, so its absence is due
    // to its accounts and not to its date.
    form->dates()->setRange(QDate(2016, 3, 1), QDate(2016, 3, 31));
    form->query();
    EXPECT_EQ(vouchers(form->dataSet()), (QStringList{"C1"}));
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("制单日期")).toString(), QStringLiteral("2016-03-01"));
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("截止日期")).toString(), QStringLiteral("2016-03-31"));

    // 现金流量 prepares this workstation's rows of the voucher, then the
    // dialog (here: a user typing 500 on 0101 and pressing 确定).
    int offered = 0;
    FormRegistry::registerCommand(QStringLiteral("ShowCashFlowAllocation"), [&](const QStringList &) {
        // Counted before the update, and compared below with the number of detail items: the form
        // is expected to offer one row for each.
        offered = DmData->cntRemote->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_CashItemTMP WHERE BILLID = 'C1'")).toInt();
        DmData->cntRemote->execCommand(QStringLiteral("UPDATE CW_CashItemTMP SET Debit = 500 WHERE CW_CashID = '0101'"));
        QList<ProcParam> params{{QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20, QStringLiteral("C1")},
                                {QStringLiteral("@RETURNSTRING"), ParamDirection::Output, QMetaType::QString, 500, {}},
                                {QStringLiteral("@flagreturn"), ParamDirection::Output, QMetaType::Int, 0, {}}};
        registry.call(*DmData->cntRemote, QStringLiteral("CW_XianJinLLFP"), params, nullptr);
    });
    form->action(QStringLiteral("现金流量"))->trigger();
    EXPECT_EQ(offered, conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_Cash WHERE DetailFlag = 1")).toInt());
    // No query() is made after the allocation, so the form itself has to bring the flag in its
    // list up to date.
    EXPECT_EQ(form->dataSet()->fieldByName(QStringLiteral("CashFlag"))->asInteger(), 1);
    ASSERT_EQ(form->allocation()->recordCount(), 1);
    EXPECT_EQ(form->allocation()->fieldByName(QStringLiteral("CW_CashName"))->asString(),
              QStringLiteral("销售商品、提供劳务收到的现金"));

    // A click on a line shows its voucher's allocation.
    form->dates()->box()->setChecked(false);
    form->query();
    // C2 has had no allocation, so its 0 rows show that the one row of C1 does not stay behind.
    ASSERT_TRUE(form->dataSet()->locate(QStringLiteral("BILLID"), QStringLiteral("C2")));
    form->showAllocation();
    EXPECT_EQ(form->allocation()->recordCount(), 0);
    form->dataSet()->first();
    const QModelIndex first = form->grid()->view()->model()->index(0, 0);
    // visualRect() is in viewport coordinates, so the press goes to the viewport and takes the
    // path of a real click instead of calling showAllocation().
    QTest::mousePress(form->grid()->view()->viewport(), Qt::LeftButton, {},
                      form->grid()->view()->visualRect(first).center());
    EXPECT_EQ(form->allocation()->recordCount(), 1);

    // It prints with its own template, every field of the list resolved.
    QDir().mkpath(Report::templateDirectory());
    // QFile::copy() does not overwrite, so a template already there would make the copy fail.
    QFile::remove(Report::templatePath(QStringLiteral("FormCW_XianJIN")));
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(QStringLiteral("FormCW_XianJIN.apt")),
                            Report::templatePath(QStringLiteral("FormCW_XianJIN"))));
    form->print();
    EXPECT_EQ(presented.size(), 1);
    QTemporaryDir dir;
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    // Without the environment variable the PDF goes to the temporary directory, which is removed
    // when dir goes out of scope.
    const QString pdf = QDir(folder.isEmpty() ? dir.path() : folder).filePath(QStringLiteral("FormCW_XianJIN.pdf"));
    ASSERT_TRUE(form->report()->printToPdf(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    QFile::remove(Report::templatePath(QStringLiteral("FormCW_XianJIN")));
    if (!folder.isEmpty()) {
        form->resize(1100, 560);
        form->grab().save(QDir(folder).filePath(QStringLiteral("FormCW_XianJIN.png")));
    }
}

TEST_P(CashFlowList, AllocatingBeforeAQueryAsksForOne)
{
    auto *form = new TFormCW_XianJIN;
    form->show();
    // With no query made there is no voucher to allocate, so a message is expected. print() below
    // has a message of its own.
    form->action(QStringLiteral("现金流量"))->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("请先查询出要分配现金流量的凭证！"));
    form->print();
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("请先进行汇总！"));
}

NORVIK_ENGINE_TESTS(CashFlowList);
