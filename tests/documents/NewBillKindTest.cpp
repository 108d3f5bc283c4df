/*
 * Takes a kind of bill described only by a BillKind row and a form declaration through table
 * creation, entry, posting and opening by type. The fixture holds the row from its construction
 * on, because the tables are made from it when SetUp creates the books. The form class is declared
 * to DocumentFormTable at static initialisation, and openForms() registers the document forms
 * afterwards. Code 19 and the form name FormJZSRBILL in the row tie the stored bills to that
 * class.
 */
#include "DocumentBooks.h"
#include "support/DecimalLiteral.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "database/AccountSet.h"
#include "database/BillKinds.h"
#include "documents/DocumentForms.h"
#include "framework/DBOperation.h"
#include "framework/UFormDouble.h"
#include "platform/DataSet.h"

#include <QSqlQuery>
#include <QSqlRecord>

// A kind of bill brought in by its catalogue row and its declaration and
// nothing else: 捐赠收入, money received into an account over income types.
class TFormJZSRBILL : public TFormDouble
{
    Q_OBJECT
public:
    explicit TFormJZSRBILL(QWidget *parent = nullptr) : TFormDouble(declaration(), parent) {}

    // The bill type is asked for by class, so the number 19 stands in the catalogue row and is not
    // repeated here.
    static MoneyLinesDeclaration declaration()
    {
        MoneyLinesDeclaration d;
        d.bill.billType = billTypeOf<TFormJZSRBILL>();
        // Each entry packs one list column into a single string, field name first, with tabs
        // between the parts.
        d.bill.listColumns = {QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("CODE\t14\t单据号\tT")};
        return d;
    }
};

// Constructed before main() runs, so the form is in the table by the time a test registers the
// document forms.
const FormRegistry::Declared<TFormJZSRBILL> declared(DocumentFormTable);

namespace {

// Master and detail columns are given as named sets, not one by one; the first test pins the
// columns that come out of them.
BillKind donationRow()
{
    BillKind k;
    k.code = k.listCode = 19;
    k.listName = k.name = QStringLiteral("捐赠收入");
    k.master = QStringLiteral("STOREJZSRM");
    k.detail = QStringLiteral("STOREJZSRD");
    k.masterColumns = {QStringLiteral("bill-key"), QStringLiteral("money-lines-head"), QStringLiteral("cash-head")};
    k.detailColumns = {QStringLiteral("money-line")};
    k.prefix = QStringLiteral("JZ");
    k.inOut = 1;
    k.form = QStringLiteral("FormJZSRBILL");
    k.posted = true;
    k.posting = BillKind::Posting::MoneyLines;
    k.cashDirection = 1;
    k.cutOff = BillKind::CutOff::WithBills;
    k.stockQuestion = false;
    k.recheckNumber = false;
    // The field names mislead here: VENDORID on the head holds a bank account, and STOREID on a
    // line holds an income type, not a store.
    k.keys = {{QStringLiteral("VENDORID"), QStringLiteral("BANK")},
              {QStringLiteral("STOREID"), QStringLiteral("INTYPE"), BillKind::Lines}};
    // QUANTITY is likewise an amount of money, titled 金额.
    k.figures = {{QStringLiteral("QUANTITY"), QStringLiteral("金额"), BillKind::Lines, true}};
    k.lineQuantities = {QStringLiteral("QUANTITY")};
    // A set of levels kept as bits; the shift marks the line level alone.
    k.emptyLineLevels = 1 << BillKind::Lines;
    return k;
}

class NewBillKindTest : public DocumentBooksTest
{
protected:
    // Bank B1 and income types 0001 and 0002 are the keys the bill below refers to. Goods G1 and
    // store S1 are entered before startBooks() names them.
    void SetUp() override
    {
        DocumentBooksTest::SetUp();
        books()
            .bank("B1", "01", "现金")
            .payType("P1", "01", "转帐")
            .incomeType("0001", "捐赠", "0000")
            .incomeType("0002", "赞助", "0000")
            .goods("G1", "A01", "螺纹钢")
            .store("S1", "01", "一号库");
        openForms();
        startBooks(QStringLiteral("G1"), QStringLiteral("S1"), 0, 0);
    }

    // The condition 1 = 0 returns no rows but still describes the columns, so this works on an
    // empty table. Names are put in upper case so that comparisons do not depend on how the
    // database reports them.
    QStringList columns(const char *table) const
    {
        QStringList names;
        const QSqlRecord record =
            conn->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table))).record();
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toUpper();
        return names;
    }

    // In the catalogue before the books are made, out again after the test.
    BillKinds::AddedKind donation{donationRow()};
};

// The head is checked only for the columns listed, while the detail must match exactly, order
// included.
TEST_P(NewBillKindTest, ItsTablesAreMadeFromItsRowOnce)
{
    const QStringList master = columns("STOREJZSRM");
    for (const char *column : {"BILLID", "CODE", "BILLDATE", "YYYYMM", "VENDORID", "PAYTYPEID", "FLAGPOST", "MAKEMAN",
                               "BILLTYPE"})
        EXPECT_TRUE(master.contains(QLatin1String(column))) << column;
    EXPECT_EQ(columns("STOREJZSRD"), (QStringList{QStringLiteral("ITEMNO"), QStringLiteral("BILLID"),
                                                  QStringLiteral("STOREID"), QStringLiteral("MEMO"),
                                                  QStringLiteral("QUANTITY"), QStringLiteral("DISC")}));
    // A row names its kind without being told.
    exec("INSERT INTO STOREJZSRM (BILLID, CODE) VALUES ('X', 'X')");
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT BILLTYPE FROM STOREJZSRM")).toInt(), 19);
    // The find-bill dialog offers it the items every kind has, and no more.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT STOREJZSRM FROM BillSeeAbout WHERE str = '单号'")).toInt(), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT STOREJZSRM FROM BillSeeAbout WHERE str = '客户名称'")).toInt(), 0);
    // Opening the books again changes nothing.
    EXPECT_NO_THROW(AccountSet::upgrade(*conn));
    // The row inserted above is still there; a table made afresh would count 0.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREJZSRM")).toInt(), 1);
}

// Two lines, 300.5 and 99.5, must arrive as a single receipt of 400 in the account.
TEST_P(NewBillKindTest, ABillIsEnteredPostedAndOpenedFromTheLists)
{
    // Declared outside the block because the bill is looked up again after the form that entered
    // it is destroyed.
    QString id;
    {
        TFormJZSRBILL f;
        f.ActionNewExecute();
        f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("B1"));
        f.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("0001"));
        f.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), QVariant::fromValue(300.5_d));
        f.qryDetail->post();
        // The first line is posted to the data set before the second is added.
        f.ButtonADDClick();
        f.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("0002"));
        f.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), QVariant::fromValue(99.5_d));
        f.qryDetail->post();
        // Despite its name this saves the bill without entering it in the accounts: VIEWBILL still
        // lists it afterwards. The booking comes with ActionAccountExecute() below.
        f.ActionPostExecute();
        EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
        id = f.qryMaster->fieldValue(QStringLiteral("BILLID")).toString();
        EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("JZ")));
        // Unposted, the month-end waits for it.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT TABLENAME FROM VIEWBILL WHERE BILLID = ?"), {id}).toString(),
                  QStringLiteral("STOREJZSRM"));

        f.ActionAccountExecute();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    }
    // 300.50 + 99.50 received into the cash account.
    EXPECT_EQ(Decimal::fromVariant(conn->scalar(QStringLiteral("SELECT INAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B1'"))),
              400);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT BILLTYPE FROM BANKBILLFLOW WHERE BANKID = 'B1'")).toInt(), 19);

    // Only the number and the id are passed; the form class has to be found through the catalogue
    // row.
    OpenBillByType(19, id);
    auto *form = qobject_cast<TFormJZSRBILL *>(FindOpenForm(QStringLiteral("FormJZSRBILL")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->qryMaster->fieldValue(QStringLiteral("BILLID")).toString(), id);
    EXPECT_EQ(form->qryDetail->recordCount(), 2);
    // Deleted here so that the form is gone before TearDown() unregisters the document forms.
    delete form;
}

} // namespace

NORVIK_ENGINE_TESTS(NewBillKindTest);

#include "NewBillKindTest.moc"
