// The open-item lists: the bills on which money is still open, with the
// partner, salesman, department and date conditions bound as values.
#include "database/StockTestFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataGrid.h"
#include "platform/Report.h"
#include "reports/ConditionPanel.h"
#include "reports/OpenItemsReport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Checks the reports of unpaid purchase bills and uncollected sales bills against bills whose open
// amount is known. The setup adds partners, an employee and a department to the stock fixture and
// connects a data module to the same database for the forms to use. Each test posts bills through
// openBill(), which then writes the settled amount straight into the table, sets conditions on a
// form, queries, and compares the rows as short texts of name, date and open amount.
class OpenItemsTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        startBooks({});
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', '另一客户')");
        // A client acting as vendor under the vendor's key.
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME, HeSuanFlag) VALUES ('V1', 'X1', '同号客户', 1)");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '李四')");
        exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', 'D1', '销售部')");
        dm = std::make_unique<TDmData>();
        // The procedure host and the link string have to be set before ConnectDatabase(). The link
        // string comes from the fixture's own database, so the forms see the bills posted through
        // conn.
        dm->cntRemote->setProcedureHost(&registry);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        SystemInfo.CurYYYYMM = period();
    }

    void TearDown() override
    {
        // The data module goes first, so that its connection is gone before the fixture takes down
        // the database.
        dm.reset();
        SystemInfo.clear();
        StockFixture::TearDown();
    }

    // A posted bill of one untaxed line priced `price` (its SUMAMT), with
    // `settled` written as what payments have settled.
    QString openBill(const char *table, const QString &party, const QDate &date, double price, double settled,
                     int partyFlag = 0, const char *employee = "", const char *department = "")
    {
        // A quantity of 1 at a tax rate of 0 makes the bill's total equal to the price, so the
        // open amount is simply price less settled.
        StockBillOptions o;
        o.partner = party;
        o.date = date;
        const QString id = postNew(table, {{.qty = 1, .price = price, .taxRate = 0}}, o);
        // The flag that tells a vendor from a client has a different column name in the purchase
        // table than in the sales table.
        const QString flag = QLatin1String(table) == QLatin1String(Receipt) ? QStringLiteral("VendorFlag")
                                                                              : QStringLiteral("ClientFlag");
        // Only the table and column names are put into the text, as they cannot be bound; the
        // values are. Invoice flag 2 is the kind that the list shows as 普通发票.
        conn->exec(QStringLiteral("UPDATE %1 SET DISCAMT = ?, %2 = ?, EMPID = ?, BUMENID = ?, INVOICEFLAG = 2 "
                                  "WHERE BILLID = ?")
                       .arg(QLatin1String(table), flag),
                   {settled, partyFlag, QLatin1String(employee), QLatin1String(department), id});
        return id;
    }

    // Turns each record into one text such as "Vendor 2026-03-01 600", so a single comparison
    // covers content and order. The name field is passed in because the two reports call it
    // differently. The cursor ends up past the last row.
    static QStringList rows(OpenItemsReport &f, const char *nameField)
    {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next())
            out << d->fieldByName(QLatin1String(nameField))->asString() + QLatin1Char(' ')
                       + d->fieldByName(QStringLiteral("BILLDATE"))->asDate().toString(Qt::ISODate) + QLatin1Char(' ')
                       + d->fieldByName(QStringLiteral("QKAMT"))->asDecimal().toString();
        return out;
    }

    static void setDates(OpenItemsReport &f, const QDate &from, const QDate &to)
    {
        // The range takes effect only while its box is ticked, so both are set together.
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(from, to);
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDmData> dm;
    QTemporaryDir m_dir;
};

TEST_P(OpenItemsTest, UnpaidPurchaseBillsListOnlyWhatIsOpen)
{
    // Open amounts: 1000 - 400 = 600, 800 - 800 = 0, 1000 - 1050 = -50 and 300 - 0 = 300. Only the
    // zero drops out as settled; the overpaid bill must stay. The last bill falls outside the
    // March range.
    openBill(Receipt, QStringLiteral("V1"), QDate(2026, 3, 1), 1000, 400, 0, "E1", "D1");
    openBill(Receipt, QStringLiteral("V1"), QDate(2026, 3, 10), 800, 800);      // fully paid
    openBill(Receipt, QStringLiteral("V1"), QDate(2026, 3, 31), 1000, 1050);    // overpaid
    openBill(Receipt, QStringLiteral("V1"), QDate(2026, 4, 1), 300, 0, 1);      // the client under the same key

    TFormCGWFBILL f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("采购未付款单据报表"));
    setDates(f, QDate(2026, 3, 1), QDate(2026, 3, 31));
    f.query();
    // Both ends of the range, by date; the rest is what was billed less
    // what was paid, an overpayment negative.
    EXPECT_EQ(rows(f, "VendorName"), (QStringList{"Vendor 2026-03-01 600", "Vendor 2026-03-31 -50"}));
    // The totals cover the two listed bills only: 1000 + 1000 billed, 400 + 1050 settled, 600 - 50
    // open. The fully paid 800 enters none of them.
    EXPECT_EQ(f.grid()->footer(QStringLiteral("SUMAMT")), QStringLiteral("2,000.00"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("DISCAMT")), QStringLiteral("1,450.00"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("QKAMT")), QStringLiteral("550.00"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("未付金额")).toString(), QStringLiteral("550.00"));
    // rows() left the cursor at the end, so it goes back to the bill that carries the employee.
    f.dataSet()->first();
    EXPECT_EQ(f.dataSet()->fieldByName(QStringLiteral("EMPNAME"))->asString(), QStringLiteral("李四"));
    EXPECT_EQ(f.dataSet()->fieldByName(QStringLiteral("INVOICENAME"))->asString(), QStringLiteral("普通发票"));

    // The vendor chosen: its own bills only, not the client's of its key;
    // ticked without a choice it limits nothing.
    f.dates()->box()->setChecked(false);
    f.partner()->box()->setChecked(true);
    // Gives the three open bills three different invoice flags, 2, 3 and none, so that the kinds
    // checked below can be told apart; a missing flag must give an empty name, not drop the bill.
    exec("UPDATE STORECGRKM SET INVOICEFLAG = 3 WHERE BILLDATE = '2026-03-31'");
    exec("UPDATE STORECGRKM SET INVOICEFLAG = NULL WHERE BILLDATE = '2026-04-01'");
    f.query();
    // Each row named from its own list by its flag, with its invoice kind.
    EXPECT_EQ(rows(f, "VendorName"),
              (QStringList{"Vendor 2026-03-01 600", "Vendor 2026-03-31 -50", "同号客户 2026-04-01 300"}));
    QStringList kinds;
    for (f.dataSet()->first(); !f.dataSet()->eof(); f.dataSet()->next())
        kinds << f.dataSet()->fieldByName(QStringLiteral("INVOICENAME"))->asString();
    EXPECT_EQ(kinds, (QStringList{"普通发票", "增值税发票", ""}));
    // The key V1 belongs to a vendor and to a client, so the April bill can only be left out by
    // its party flag.
    f.partner()->setKey(QStringLiteral("V1"));
    f.query();
    EXPECT_EQ(rows(f, "VendorName"), (QStringList{"Vendor 2026-03-01 600", "Vendor 2026-03-31 -50"}));
    // Values are bound: a quote in a key finds nothing and breaks nothing.
    f.partner()->setKey(QStringLiteral("V1' OR '1'='1"));
    f.query();
    EXPECT_TRUE(rows(f, "VendorName").isEmpty());
    f.partner()->box()->setChecked(false);
    f.employee()->box()->setChecked(true);
    f.employee()->setKey(QStringLiteral("E1"));
    // Ticked together with the employee, this condition narrows the list further; only the first
    // bill carries both E1 and D1.
    f.department()->box()->setChecked(true);
    f.department()->setKey(QStringLiteral("D1"));
    f.query();
    EXPECT_EQ(rows(f, "VendorName"), (QStringList{"Vendor 2026-03-01 600"}));

    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    const QString pdf = QDir(folder.isEmpty() ? m_dir.path() : folder).filePath(QStringLiteral("FormCGWFBILL.pdf"));
    QString error;
    // The error text is passed on to the failure message, so a template that does not load says
    // why.
    ASSERT_TRUE(f.report()->loadFromFile(f.templatePath(), &error)) << error.toStdString();
    ASSERT_TRUE(f.report()->printToPdf(pdf, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    if (!folder.isEmpty()) {
        f.resize(1000, 420);
        f.show();
        f.grab().save(QDir(folder).filePath(QStringLiteral("FormCGWFBILL.png")));
    }
}

TEST_P(OpenItemsTest, UncollectedSalesBillsListDeliveriesOnly)
{
    // Both bills leave 500 open, 500 - 0 and 700 - 200, which gives the footer of 1,000.00. The
    // purchase receipt and the client's opening amount are there only to show that they stay out.
    openBill(Delivery, QStringLiteral("C1"), QDate(2026, 3, 2), 500, 0);
    openBill(Delivery, QStringLiteral("C2"), QDate(2026, 3, 3), 700, 200);
    openBill(Receipt, QStringLiteral("V1"), QDate(2026, 3, 4), 900, 0);
    exec("UPDATE CLIENT SET BEGINAMOUNT = 999 WHERE CLIENTID = 'C1'");

    TFormXSWSBILL f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("销售未收款单据报表"));
    f.query();
    // No purchase receipt, no opening receivable.
    EXPECT_EQ(rows(f, "CLIENTName"), (QStringList{"Client 2026-03-02 500", "另一客户 2026-03-03 500"}));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("QKAMT")), QStringLiteral("1,000.00"));
    f.partner()->box()->setChecked(true);
    f.partner()->setKey(QStringLiteral("C2"));
    f.query();
    EXPECT_EQ(rows(f, "CLIENTName"), (QStringList{"另一客户 2026-03-03 500"}));
    // The report variable holds the chosen partner's name, not the key C2, and goes by 供应商 in the
    // sales report too.
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("供应商")).toString(), QStringLiteral("另一客户"));
}

NORVIK_ENGINE_TESTS(OpenItemsTest);

} // namespace
