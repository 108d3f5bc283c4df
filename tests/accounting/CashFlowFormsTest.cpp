// The cash-flow item dictionary and the two allocation dialogs.
#include "AccountingFixture.h"

#include "accounting/CashFlowForms.h"
#include "database/CashFlow.h"
#include "platform/DataGrid.h"

#include <QDir>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QToolButton>

// Helpers for filling vouchers, typing into the allocation grid and reading the stored split back
// as one text that a test can compare.
class CashFlowForms : public AccountingTest
{
protected:
    // Each line is an account code with its debit and credit. The helper does not check that the
    // two sides balance.
    void voucher(const QString &id, const QList<std::pair<const char *, std::pair<const char *, const char *>>> &lines)
    {
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode) "
                                         "VALUES (?, ?, ?, 1, 1, 1)"),
                          {id, Period, QDate(2016, 3, 8)});
        // Numbers the lines from 1 within the voucher, so V1 with three lines gets V1-1, V1-2 and
        // V1-3.
        int n = 0;
        for (const auto &l : lines)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++n), id, QLatin1String(l.first),
                               QLatin1String(l.second.first), QLatin1String(l.second.second)});
    }
    // Types an amount into a cell of the dialog's grid, as the user does,
    // and leaves the row.
    static void typeAmount(CashFlowWorkDialog &d, const char *item, const char *field, double amount)
    {
        DataSet *ds = d.ADOQuery1;
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // with the amount untyped.
        ASSERT_TRUE(ds->locate(QStringLiteral("CW_CASHID"), QLatin1String(item)));
        ds->edit();
        ds->fieldByName(QLatin1String(field))->setAsFloat(amount);
        // Posts the edited row. Without it the amount would still be pending when the next step
        // runs.
        d.postPending();
    }
    static QPushButton *button(QDialog &d, const char *name)
    {
        return d.findChild<QPushButton *>(QLatin1String(name));
    }
    QString stored(const QString &id)
    {
        QStringList rows;
        // Sorted by item code so that the joined text does not depend on the order of storage. A
        // debit of 500 on 0101 and a credit of 200 on 0107 read as "0101 500/0; 0107 0/200".
        DataSet ds(conn.get(), QStringLiteral("SELECT CW_CashID, Debit, Credit FROM CW_CashItem WHERE BILLID = :B ORDER BY CW_CashID"));
        ds.setParam(QStringLiteral("B"), id);
        ds.open();
        for (ds.first(); !ds.eof(); ds.next())
            rows << QStringLiteral("%1 %2/%3").arg(ds.fieldByName(QStringLiteral("CW_CashID"))->asString().trimmed(),
                                                  ds.fieldByName(QStringLiteral("Debit"))->asString(),
                                                  ds.fieldByName(QStringLiteral("Credit"))->asString());
        return rows.join(QStringLiteral("; "));
    }
    static void screenshot(QWidget &w, const char *name)
    {
        // Pictures are written only when this variable names a folder, so an ordinary run leaves
        // no files behind.
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        if (!folder.isEmpty())
            w.grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }
};

// A new item is typed with its code and direction; the list shows the
// direction as a word, empty codes are refused, and an item that gets a
// sub-item stops being a detail item.
TEST_P(CashFlowForms, DictionaryKeepsTypedCodesAndDirections)
{
    auto *form = new TFormCW_XianJINLXM;
    form->show();
    DataSet *ds = form->ADOQuery1;
    ASSERT_TRUE(ds->isActive());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("现金流量代码设置"));
    ASSERT_TRUE(ds->locate(QStringLiteral("CW_CashID"), QStringLiteral("0104")));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("FangXiang"))->asString(), QStringLiteral("流出"));
    EXPECT_TRUE(form->rbOut->isChecked());
    EXPECT_FALSE(form->rbIn->isChecked());
    // The upper-level item 01 has no direction, so its word is empty.
    ASSERT_TRUE(ds->locate(QStringLiteral("CW_CashID"), QStringLiteral("01")));
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("FangXiang"))->asString().isEmpty());

    form->ActionNewExecute();
    ds->fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("收到的政府补助"));
    // Posting without a code must bring the message and leave the record in edit mode, so that the
    // typed name is not lost.
    form->ToolButtonPOST->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("现金流量编码不能为空！"));
    EXPECT_TRUE(ds->isEditing());
    form->wwDBEdit1->setText(QStringLiteral("010301"));
    ds->fieldByName(QStringLiteral("CW_CashID"))->setAsString(QStringLiteral("010301"));
    // Going to the other button first makes the click on rbIn a real change, even if it was
    // already ticked for a new item. In is stored as DCFlag 1, tested below.
    form->rbOut->click();
    form->rbIn->click();
    form->ActionPostExecute();
    ASSERT_FALSE(ds->isEditing());
    EXPECT_EQ(value(QStringLiteral("SELECT DCFlag FROM CW_Cash WHERE CW_CashID = '010301'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT DetailFlag FROM CW_Cash WHERE CW_CashID = '010301'")).toInt(), 1);
    // 010301 lies under 0103, which therefore stops being a detail item.
    EXPECT_EQ(value(QStringLiteral("SELECT DetailFlag FROM CW_Cash WHERE CW_CashID = '0103'")).toInt(), 0);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("CW_CashID"))->asString().trimmed(), QStringLiteral("010301"));

    // The answer has to be waiting before the delete asks its question.
    dialogs.answer(DialogButton::Yes);
    form->ActionDeleteExecute();
    // With its only added sub-item gone, 0103 becomes a detail item again.
    EXPECT_EQ(value(QStringLiteral("SELECT DetailFlag FROM CW_Cash WHERE CW_CashID = '0103'")).toInt(), 1);
    form->resize(900, 560);
    screenshot(*form, "FormCW_XianJINLXM");
    form->close();
}

// The allocation dialog shows the voucher's cash difference, stores the
// typed split on 确定 and stays open with the reason when it is refused.
TEST_P(CashFlowForms, AllocationDialogStoresTheSplitOrShowsTheRefusal)
{
    // Cash debit 500 and cash credit 200: the difference is 300.
    voucher(QStringLiteral("V1"), {{"1001", {"500", "0"}}, {"1002", {"0", "200"}}, {"6001", {"0", "300"}}});
    CashFlow::prepareWorkRows(*dm->cntRemote, QStringLiteral("V1"));
    int result = -1;
    // Runs in place of the user while the dialog is open, and its return value is the dialog's
    // result. The cast relies on the next dialog being the allocation one.
    onDialog([&](QDialog &d) {
        auto &dialog = static_cast<TDLGFormCW_XianJinLLFP &>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("现金流量金额分配"));
        EXPECT_EQ(dialog.lbLine->text(), QStringLiteral("凭证中现金流量科目借方、贷方差额为：300"));
        // The grid offers one row for each detail item, whether or not an amount is typed.
        EXPECT_EQ(dialog.ADOQuery1->recordCount(),
                  value(QStringLiteral("SELECT COUNT(*) FROM CW_Cash WHERE DetailFlag = 1")).toInt());
        typeAmount(dialog, "0101", "DEBIT", 500);
        // 500 in and 150 out leave 350, not the voucher's 300, so the first 确定 is refused with one
        // message. Changing 150 to 200 makes it 300 and the second is accepted.
        typeAmount(dialog, "0107", "CREDIT", 150);
        button(dialog, "btnOK")->click();
        EXPECT_EQ(dialogs.count(), 1);
        EXPECT_FALSE(dialog.result() == QDialog::Accepted);
        typeAmount(dialog, "0107", "CREDIT", 200);
        screenshot(dialog, "DLGFormCW_XianJinLLFP");
        button(dialog, "btnOK")->click();
        result = dialog.result();
        return result;
    });
    // Returns after the function above has run, so its references to locals remain valid. As
    // result starts at -1, a dialog that never appeared would fail the next check.
    ShowCashFlowAllocation();
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(stored(QStringLiteral("V1")), QStringLiteral("0101 500/0; 0107 0/200"));
    EXPECT_EQ(value(QStringLiteral("SELECT CashFlag FROM CW_PingZhengM WHERE BILLID = 'V1'")).toInt(), 1);

    // 取消 leaves the stored split as it was.
    CashFlow::prepareWorkRows(*dm->cntRemote, QStringLiteral("V1"));
    onDialog([&](QDialog &d) {
        auto &dialog = static_cast<TDLGFormCW_XianJinLLFP &>(d);
        // The 900 must reach only the work rows, so the stored split still shows 500.
        typeAmount(dialog, "0101", "DEBIT", 900);
        button(dialog, "btnCancel")->click();
        return dialog.result();
    });
    ShowCashFlowAllocation();
    EXPECT_EQ(stored(QStringLiteral("V1")), QStringLiteral("0101 500/0; 0107 0/200"));
}

// The opening figures: the period named, only items with an amount kept.
TEST_P(CashFlowForms, OpeningDialogStoresTheItemsWithAnAmount)
{
    // The opening figures use the same work rows as a voucher, under a fixed bill id instead of a
    // voucher's.
    CashFlow::prepareWorkRows(*dm->cntRemote, CashFlow::OpeningBill);
    onDialog([&](QDialog &d) {
        auto &dialog = static_cast<TDLGFormCW_XianJinLLCSSJ &>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("现金流量初始数据"));
        // The period in the label is the text handed to ShowCashFlowOpening() below.
        EXPECT_EQ(dialog.lbLine->text(), QStringLiteral("启用财务帐套的会计期间：2016年03月"));
        typeAmount(dialog, "0201", "DEBIT", 1200.5);
        screenshot(dialog, "DLGFormCW_XianJinLLCSSJ");
        button(dialog, "btnOK")->click();
        return dialog.result();
    });
    ShowCashFlowOpening(QStringLiteral("2016年03月"));
    // Just the one typed item is stored, with its half unit kept; the rows without an amount are
    // left out.
    EXPECT_EQ(stored(CashFlow::OpeningBill), QStringLiteral("0201 1200.5/0"));
}

NORVIK_ENGINE_TESTS(CashFlowForms);
