// The balance summaries and ledgers of clients, vendors, carriers and cash
// and bank accounts as the user works them, on the books of
// PartyLedgerFixture.h.
#include "PartyLedgerFixture.h"

#include "core/FormRegistry.h"
#include "core/syspublic.h"
#include "platform/Exceptions.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/OpenItemsReport.h"
#include "reports/PartyBalanceReports.h"
#include "reports/PartyLedgerReports.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

QString g_handedOver;

// Form names without their leading T. The same strings serve as template file names for install()
// and TearDown(), and with the T put back as class names for the registry, so a new ledger form
// has to be added here to be covered by both.
const char *const Templates[] = {"FormCLIENTYYYYMMDD",    "FormVENDORYYYYMMDD",    "FormYunShuDWYYYYMMDD",
                                 "FormBANKYYYYMMDD",      "FormCLIENTINOUTMXBREP", "FormVENDORINOUTMXBREP",
                                 "FormYunShuDWINOUTMXBREP", "FormBANKINOUTMXBREP"};

// Snapshot of the parameter values the form last bound, keyed by name. The cast is unchecked, so
// the data set passed in must really be a StoredProc.
QVariantMap paramsOf(DataSet *ds)
{
    QVariantMap values;
    for (const ProcParam &p : static_cast<StoredProc *>(ds)->params())
        values.insert(p.name, p.value);
    return values;
}

} // namespace

class PartyLedgerForms : public PartyLedgerTest
{
protected:
    void SetUp() override
    {
        // The base builds and posts all the bills and opens the session, so it has to run before
        // any form is created.
        PartyLedgerTest::SetUp();
        g_handedOver.clear();
        // The factory reads Global at the moment of creation, because that is where the opening
        // form leaves the query for the bill form. A bare QWidget is enough in return, since only
        // the handed-over text is checked.
        FormRegistry::registerForm(QStringLiteral("TFormXSCKBILL"), [] {
            g_handedOver = Global->OpenMasterSQL;
            return new QWidget;
        });
    }
    void TearDown() override
    {
        FormRegistry::unregisterForm(QStringLiteral("TFormXSCKBILL"));
        // Goes through every template whether or not the test installed it; removing a file that
        // is not there merely returns false, which is ignored.
        for (const char *name : Templates)
            QFile::remove(Report::templatePath(QLatin1String(name)));
        PartyLedgerTest::TearDown();
    }

    // Shows a form with its dates set but does not query, so the caller can still set filters. The
    // default range spans the March month-end, which makes the figures join a closed period to the
    // open one. This name hides the fixture's open(procedure, values) within this class.
    template <typename Form>
    Form *open(const QDate &begin = QDate(2026, 3, 1), const QDate &end = QDate(2026, 4, 30))
    {
        auto *form = new Form;
        form->show();
        form->dates()->setRange(begin, end);
        return form;
    }

    static void install(const char *name)
    {
        QDir().mkpath(Report::templateDirectory());
        // QFile::copy refuses to overwrite, so a template left at the target would make the
        // assertion below fail.
        QFile::remove(Report::templatePath(QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(QLatin1String(name) + QStringLiteral(".apt")),
                                Report::templatePath(QLatin1String(name))));
    }

    // The closing of a party as the summary form shows it.
    static QString summaryClosing(PartyBalanceReport *form, const char *keyField, const QString &party)
    {
        // Needs a form that has already been queried. A party that is not in the summary gives an
        // empty string, which matches no expected amount, so a missing row fails the comparison
        // instead of passing as zero.
        DataSet *ds = form->dataSet();
        return ds->locate(QLatin1String(keyField), party) ? cents(ds->fieldByName(QStringLiteral("EAMOUNT"))) : QString();
    }

    // The closing as the ledger form's last row shows it.
    static QString ledgerClosing(PartyLedgerReport *form)
    {
        // Runs the query itself, unlike summaryClosing(), so callers only choose the party first.
        // The result depends on row order: the closing is the running balance of whichever row
        // comes last.
        form->query();
        DataSet *ds = form->dataSet();
        ds->last();
        return cents(ds->fieldByName(QStringLiteral("EAMOUNT")));
    }

    // One figure from the books, rounded to cents like the amounts it is added to. The SUM queries
    // wrap themselves in COALESCE so that a party without such bills counts as 0 rather than null.
    Decimal amountOf(const char *sql, const QVariantList &values)
    {
        return Money::round(Decimal::fromVariant(scalar(sql, values)), 2);
    }
};

// For every party: the ledger's closing is the summary's closing, and for
// clients and vendors it is what their open items add up to: the open
// bills the open-item list shows and the opening balance not yet settled,
// less advances received or paid and returns not refunded.
TEST_P(PartyLedgerForms, EveryPartysLedgerClosesAtItsSummaryAndItsOpenItems)
{
    // Closings are compared as text, so they need exactly two decimals and no thousands separator,
    // as cents() writes them. For C1: 1000.00 + 4506.04 - 3500.00 + 5560.28 - 926.71 = 6639.61.
    const struct
    {
        const char *party;
        const char *closing;        // worked out by hand
    } clients[] = {{"C1", "6639.61"}, {"C2", "-300.00"}},
      vendors[] = {{"V1", "3226.30"}}, carriers[] = {{"Y1", "24.00"}},
      accounts[] = {{"B1", "4924.50"}, {"B2", "1080.25"}};

    auto *clientSummary = open<TFormCLIENTYYYYMMDD>();
    clientSummary->zeroBox()->box()->setChecked(true);
    clientSummary->query();
    auto *clientLedger = open<TFormCLIENTINOUTMXBREP>();
    auto *openSales = new TFormXSWSBILL;
    openSales->partner()->box()->setChecked(true);
    for (const auto &c : clients) {
        SCOPED_TRACE(c.party);
        const QString party = QLatin1String(c.party);
        EXPECT_EQ(summaryClosing(clientSummary, "CLIENTID", party), QLatin1String(c.closing));
        clientLedger->partyFilter()->setKey(party);
        EXPECT_EQ(ledgerClosing(clientLedger), QLatin1String(c.closing));
        openSales->partner()->setKey(party);
        openSales->query();
        // For C1 the open bills are 1506.04 left on D1 after 3000 was settled, plus 5560.28 on D3.
        // Adding 500 of unsettled opening balance and taking off the 926.71 return gives 6639.61.
        // Receipt SK1 is of kind 4 and falls to ELSE 0, because its lines already reduced D1 and
        // the opening balance; counting it here would deduct it twice. C2 has only its advance of
        // kind 5, hence -300.00.
        const Decimal open = SumFieldDecimal(openSales->dataSet(), QStringLiteral("QKAMT"))
                             + amountOf("SELECT BEGINAMOUNT - SURAMT FROM CLIENT WHERE CLIENTID = ?", {party})
                             - amountOf("SELECT COALESCE(SUM(CASE SFKTYPE WHEN 5 THEN AMT WHEN 6 THEN -AMT ELSE 0 END), 0) "
                                        "FROM STOREXSSKM WHERE VENDOR_CLIENT_ID = ? AND FLAGPOST = 1", {party})
                             - amountOf("SELECT COALESCE(SUM(SUMAMT - DISCAMT), 0) FROM STOREXSTHM WHERE CLIENTID = ? "
                                        "AND FLAGPOST = 1", {party});
        EXPECT_EQ(Money::round(open, 2).toString(2), QLatin1String(c.closing));
    }

    auto *vendorSummary = open<TFormVENDORYYYYMMDD>();
    vendorSummary->query();
    auto *vendorLedger = open<TFormVENDORINOUTMXBREP>();
    auto *openPurchases = new TFormCGWFBILL;
    openPurchases->partner()->box()->setChecked(true);
    for (const auto &c : vendors) {
        const QString party = QLatin1String(c.party);
        EXPECT_EQ(summaryClosing(vendorSummary, "VENDORID", party), QLatin1String(c.closing));
        vendorLedger->partyFilter()->setKey(party);
        EXPECT_EQ(ledgerClosing(vendorLedger), QLatin1String(c.closing));
        openPurchases->partner()->setKey(party);
        openPurchases->query();
        // The same sum on the purchase side, where kinds 2 and 3 take the place of 5 and 6. For
        // V1: 1554.00 left on R1 after paying 5000, plus the untouched opening 2000.00, less the
        // 327.70 return, is 3226.30. Payment FK1 is of kind 1 and already shows in R1's remainder.
        const Decimal open = SumFieldDecimal(openPurchases->dataSet(), QStringLiteral("QKAMT"))
                             + amountOf("SELECT BEGINAMOUNT - SURAMT FROM VENDOR WHERE VENDORID = ?", {party})
                             - amountOf("SELECT COALESCE(SUM(CASE SFKTYPE WHEN 2 THEN AMT WHEN 3 THEN -AMT ELSE 0 END), 0) "
                                        "FROM STORECGFKM WHERE VENDOR_CLIENT_ID = ? AND FLAGPOST = 1", {party})
                             - amountOf("SELECT COALESCE(SUM(SUMAMT - DISCAMT), 0) FROM STORECGTHM WHERE VENDORID = ? "
                                        "AND FLAGPOST = 1", {party});
        EXPECT_EQ(Money::round(open, 2).toString(2), QLatin1String(c.closing));
    }

    auto *carrierSummary = open<TFormYunShuDWYYYYMMDD>();
    carrierSummary->query();
    auto *carrierLedger = open<TFormYunShuDWINOUTMXBREP>();
    // Y1 ends at the April forklift charge alone: March's 20.00 was cleared by 15 paid and 5
    // written off, so the write-off must count as settlement too.
    for (const auto &c : carriers) {
        EXPECT_EQ(summaryClosing(carrierSummary, "YunShuDWID", QLatin1String(c.party)), QLatin1String(c.closing));
        carrierLedger->partyFilter()->setKey(QLatin1String(c.party));
        EXPECT_EQ(ledgerClosing(carrierLedger), QLatin1String(c.closing));
    }

    auto *accountSummary = open<TFormBANKYYYYMMDD>();
    accountSummary->query();
    auto *accountLedger = open<TFormBANKINOUTMXBREP>();
    for (const auto &c : accounts) {
        EXPECT_EQ(summaryClosing(accountSummary, "BANKID", QLatin1String(c.party)), QLatin1String(c.closing));
        QComboBox *list = accountLedger->accountList()->combo();
        // The four spaces after the key are part of the search text; without them a prefix match
        // on B1 would also accept any longer key that begins with B1.
        list->setCurrentIndex(list->findText(QLatin1String(c.party) + QStringLiteral("    "), Qt::MatchStartsWith));
        EXPECT_EQ(ledgerClosing(accountLedger), QLatin1String(c.closing));
    }
}

TEST_P(PartyLedgerForms, SummaryPassesItsConditionsAndTotalsTheRows)
{
    auto *form = open<TFormCLIENTYYYYMMDD>(QDate(2026, 4, 1), QDate(2026, 4, 30));
    // Print needs a summary first.
    form->print();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    EXPECT_TRUE(presented.isEmpty());

    form->codeFilter()->box()->setChecked(true);
    // A ticked filter holding only blanks must act as no filter: the procedure gets GGGG, the same
    // value the unticked area sends. The name below keeps its leading space, since only an
    // entirely blank text is replaced.
    form->codeFilter()->edit()->setText(QStringLiteral("   "));
    form->nameFilter()->box()->setChecked(true);
    form->nameFilter()->edit()->setText(QStringLiteral(" 二号"));
    form->query();
    QVariantMap params = paramsOf(form->dataSet());
    EXPECT_EQ(params.value(QStringLiteral("@Begin_Date")), QStringLiteral("2026-04-01"));
    EXPECT_EQ(params.value(QStringLiteral("@YYYYMM")), QStringLiteral("202604"));
    EXPECT_EQ(params.value(QStringLiteral("@LCODE")), QStringLiteral("GGGG"));
    EXPECT_EQ(params.value(QStringLiteral("@CLIENTCODE")), QStringLiteral("GGGG"));
    EXPECT_EQ(params.value(QStringLiteral("@CLIENTNAME")), QStringLiteral(" 二号"));
    // The box is clear: leave out nil closings.
    EXPECT_EQ(params.value(QStringLiteral("@ZEROFLAG")).toInt(), 1);
    // C2 closes April at -300.00, so the nil-closing rule does not drop it; the leading space in
    // the name filter is what leaves no row. The footer must then show 0.00 rather than stay
    // empty.
    EXPECT_EQ(form->dataSet()->recordCount(), 0);
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), QStringLiteral("0.00"));
    // The template variable carries the text as typed, not the GGGG that was bound for it.
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("客户编码")), QStringLiteral("   "));

    form->codeFilter()->box()->setChecked(false);
    form->nameFilter()->box()->setChecked(false);
    form->zeroBox()->box()->setChecked(true);
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@ZEROFLAG")).toInt(), 0);
    // April: C1 2006.04 + 5560.28 - 926.71; C2 0 - 300.
    DataGrid *grid = form->grid();
    // OUTAMOUNT takes in the sales return as well as the advance: 926.71 + 300.00 = 1,226.71. The
    // closing follows as 2,006.04 + 5,560.28 - 1,226.71 = 6,339.61.
    EXPECT_EQ(grid->footer(QStringLiteral("NAME")), QStringLiteral("     合       计"));
    EXPECT_EQ(grid->footer(QStringLiteral("BAMOUNT")), QStringLiteral("2,006.04"));
    EXPECT_EQ(grid->footer(QStringLiteral("INAMOUNT")), QStringLiteral("5,560.28"));
    EXPECT_EQ(grid->footer(QStringLiteral("OUTAMOUNT")), QStringLiteral("1,226.71"));
    EXPECT_EQ(grid->footer(QStringLiteral("EAMOUNT")), QStringLiteral("6,339.61"));
    const QVariantMap &vars = form->shownVariables();
    EXPECT_EQ(vars.value(QStringLiteral("期末结存应收款")), QStringLiteral("6,339.61"));
    EXPECT_EQ(vars.value(QStringLiteral("本期承收应收款")), QStringLiteral("1,226.71"));
    // The edit still contains its blanks, but with the box clear the variable must be empty.
    EXPECT_EQ(vars.value(QStringLiteral("客户编码")), QString());
    EXPECT_EQ(vars.value(QStringLiteral("截止日期")), QStringLiteral("2026-04-30"));
    // Double-click opens nothing: the rows are parties.
    EXPECT_EQ(form->action(QStringLiteral("单据")), nullptr);
    EXPECT_EQ(form->action(QStringLiteral("设置列")), nullptr);

    // The carrier form has no area but its templates' variable is empty.
    auto *carriers = open<TFormYunShuDWYYYYMMDD>();
    EXPECT_EQ(carriers->areaFilter(), nullptr);
    carriers->query();
    EXPECT_EQ(carriers->shownVariables().value(QStringLiteral("区域编码")), QString());
    EXPECT_EQ(paramsOf(carriers->dataSet()).size(), 5);
    auto *accounts = open<TFormBANKYYYYMMDD>();
    accounts->query();
    EXPECT_EQ(paramsOf(accounts->dataSet()).size(), 3);
}

TEST_P(PartyLedgerForms, LedgerNeedsItsPartyAndOpensTheBillOfARow)
{
    auto *form = open<TFormCLIENTINOUTMXBREP>();
    // The message comes first and the exception then ends the query, so the data set is never
    // opened.
    EXPECT_THROW(form->query(), SilentAbort);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请选择客户"));
    EXPECT_FALSE(form->dataSet()->isActive());

    form->partyFilter()->setKey(QStringLiteral("C1"));
    EXPECT_EQ(form->partyFilter()->name(), QStringLiteral("Client"));
    form->query();
    DataSet *ds = form->dataSet();
    EXPECT_EQ(paramsOf(ds).value(QStringLiteral("@CLIENTID")), QStringLiteral("C1"));
    // After a query the cursor stands on the first row, which carries the opening balance.
    form->openCurrentBill();        // the opening row is no bill
    EXPECT_TRUE(g_handedOver.isEmpty());
    ASSERT_TRUE(ds->locate(QStringLiteral("BILLID"), d1));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("BuMenName"))->asString(), QStringLiteral("销售部"));
    form->openCurrentBill();
    // Compared to the letter, leading space included, because the bill form receives this text as
    // its query.
    EXPECT_EQ(g_handedOver, QStringLiteral(" select * from STOREXSCKM where BILLID = '%1'").arg(d1));
    // A receipt has no department, so the column must read as empty text on its row, where the
    // delivery D1 shows one.
    ASSERT_TRUE(ds->locate(QStringLiteral("BILLID"), sk1));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("BuMenName"))->asString(), QString());

    // The payables ledger prints its vendor under the one name variable.
    install("FormVENDORINOUTMXBREP");
    auto *vendor = open<TFormVENDORINOUTMXBREP>();
    vendor->partyFilter()->setKey(QStringLiteral("V1"));
    vendor->query();
    vendor->print();
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(vendor->report()->variable(QStringLiteral("客户名称")), QStringLiteral("Vendor"));
}

// The account list passes the account's whole key, however long, and
// prints the item as shown.
TEST_P(PartyLedgerForms, AccountListPassesTheWholeKey)
{
    // The keys B1, B100 and B1000 are prefixes of one another, so a key cut short would select a
    // different existing account instead of failing.
    exec("INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('B100', 'B3', '建设银行'), ('B1000', 'B4', '农业银行')");
    // For an income bill the first party argument is the receiving account and the last argument
    // the line amount. Only B1000 gets this 66.60, so the closing below shows which account was
    // really queried.
    cashBill(Income, QDate(2026, 4, 2), QStringLiteral("B1000"), QString(), QString(), {}, {}, QStringLiteral("66.60"));
    auto *form = open<TFormBANKINOUTMXBREP>();
    QComboBox *list = form->accountList()->combo();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), QStringLiteral("B1    Cash"));
    list->setCurrentIndex(list->findText(QStringLiteral("B1000    农业银行")));
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@BANKID")), QStringLiteral("B1000"));
    EXPECT_EQ(ledgerClosing(form), QStringLiteral("66.60"));
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("帐户名称")), QStringLiteral("B1000    农业银行"));
}

TEST_P(PartyLedgerForms, EachFormPrintsAndExportsInItsFormat)
{
    for (const char *name : Templates)
        install(name);
    QTemporaryDir dir;
    QList<TFormReportBase *> forms{open<TFormCLIENTYYYYMMDD>(), open<TFormVENDORYYYYMMDD>(),
                                   open<TFormYunShuDWYYYYMMDD>(), open<TFormBANKYYYYMMDD>()};
    const QList<PartyLedgerReport *> ledgers{open<TFormCLIENTINOUTMXBREP>(), open<TFormVENDORINOUTMXBREP>(),
                                             open<TFormYunShuDWINOUTMXBREP>(), open<TFormBANKINOUTMXBREP>()};
    // Keys for the first three ledgers, in the order of the list above. The fourth is the account
    // ledger, which chooses from its own list and is left as it opens.
    const char *keys[] = {"C1", "V1", "Y1"};
    for (int i = 0; i < 3; ++i)
        ledgers[i]->partyFilter()->setKey(QLatin1String(keys[i]));
    for (PartyLedgerReport *l : ledgers)
        forms << l;
    for (TFormReportBase *form : forms) {
        const QString name = form->definition().formName;
        SCOPED_TRACE(name.toStdString());
        form->query();
        EXPECT_GT(form->dataSet()->recordCount(), 0);
        // The carrier and cash forms write HTML whatever the name says.
        const bool html = name.contains(QLatin1String("YunShuDW")) || name.contains(QLatin1String("BANK"));
        // A fatal assertion inside the helper only returns from the helper; this wrapper stops the
        // test there as well. SYLK files begin with "ID;", which is how the client and vendor
        // exports are told from the HTML ones.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = form->definition().exportTitle,
                                                .exportStart = html ? QByteArray("<html>") : QByteArray("ID;")}));
    }
    // One report per form over the whole loop, so a form that printed twice or not at all shows up
    // here.
    EXPECT_EQ(presented.size(), forms.size());
}

TEST_P(PartyLedgerForms, RegisteredByName)
{
    registerReportForms();
    for (const char *name : Templates) {
        const QString className = QLatin1Char('T') + QLatin1String(name);
        // The registry hands back a form without an owner, so the pointer deletes it at the end of
        // each pass.
        std::unique_ptr<QWidget> form(FormRegistry::create(className));
        ASSERT_TRUE(form) << name;
        // The object name is the class name without its T, and so equals the template's file name.
        EXPECT_EQ(form->objectName(), QLatin1String(name));
    }
}

NORVIK_ENGINE_TESTS(PartyLedgerForms);
