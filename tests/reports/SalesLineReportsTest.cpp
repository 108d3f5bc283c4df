// The sales line reports over the shared sales fixture: the rows and the
// figures of each form, a table of conditions per form, print, export and
// the drill-down into the bill.
#include "SalesReportFixture.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/GrossProfitReports.h"
#include "reports/ReportForms.h"
#include "reports/SalesLineReports.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

class SalesLineReports : public SalesReportTest
{
protected:
    // "bill amount" per row, in the form's order.
    static QStringList rows(SalesReportBase &f, const char *code, const char *amount = "AMT")
    {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next())
            out << d->fieldByName(QLatin1String(code))->asString() + QLatin1Char(' ')
                       + d->fieldByName(QLatin1String(amount))->asDecimal().toString();
        return out;
    }
    static QString text(DataSet *d, const char *field) { return d->fieldByName(QLatin1String(field))->asString(); }
    static QString number(DataSet *d, const char *field) { return d->fieldByName(QLatin1String(field))->asDecimal().toString(); }
};

TEST_P(SalesLineReports, SalesLinesShowTheFiguresOfEachLine)
{
    TFormXSMXB f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("销售明细表"));
    f.query();
    // The lines are read through the goods-code view of the sales lines
    // (on PostgreSQL its lines in bill order).
    const QString view = conn->isPostgres() ? QStringLiteral(" From VIEWXSCKINORDER") : QStringLiteral(" From VIEWXSCKGOODSCODE");
    EXPECT_TRUE(f.dataSet()->sql().contains(view)) << f.dataSet()->sql().toStdString();
    // Posted deliveries and returns by bill number; the unposted bill is
    // not there. The return's product −2468.137 is cut toward zero.
    EXPECT_EQ(rows(f, "CODE"), (QStringList{d1 + " 3421.4", d1 + " 570", d2 + " 9841.2", r1 + " -2468.13"}));
    DataSet *d = f.dataSet();
    d->first();
    EXPECT_EQ(number(d, "TAXJIN"), QStringLiteral("444.78"));
    EXPECT_EQ(number(d, "TAXAMT"), QStringLiteral("3866.19"));     // a cent above AMT + TAXJIN
    EXPECT_EQ(number(d, "taxprice"), QStringLiteral("4506.04"));
    EXPECT_EQ(text(d, "PRICETYPENAME"), QStringLiteral("重量"));
    EXPECT_EQ(text(d, "CLIENTName"), QStringLiteral("Client"));
    EXPECT_EQ(text(d, "EMPNAME"), QStringLiteral("张三"));
    EXPECT_EQ(text(d, "STORENAME"), QStringLiteral("S1"));
    EXPECT_EQ(text(d, "GOODSNAME"), QStringLiteral("Steel G1"));
    EXPECT_EQ(text(d, "SPECNAME"), QStringLiteral("12*1500"));
    EXPECT_EQ(text(d, "OLDBILLCODE"), QStringLiteral("Y-001"));
    EXPECT_EQ(text(d, "ChanDi"), QStringLiteral("鞍钢"));
    EXPECT_EQ(text(d, "SpecNameD"), QStringLiteral("12x1500"));
    d->next();      // per piece, with a discount
    EXPECT_EQ(text(d, "PRICETYPENAME"), QStringLiteral("数量"));
    EXPECT_EQ(number(d, "TAXAMT"), QStringLiteral("644.1"));
    EXPECT_EQ(number(d, "taxprice"), QStringLiteral("226"));
    d->next();
    EXPECT_EQ(number(d, "TAXAMT"), QStringLiteral("11120.56"));
    EXPECT_EQ(number(d, "TAXJIN"), QStringLiteral("1279.36"));
    EXPECT_EQ(number(d, "taxprice"), QStringLiteral("4633.57"));
    EXPECT_EQ(text(d, "CLIENTName"), QStringLiteral("二号客户"));
    d->next();      // the return
    EXPECT_EQ(d->fieldByName(QStringLiteral("BILLTYPE"))->asInteger(), 12);
    EXPECT_EQ(number(d, "QUANTITY"), QStringLiteral("-0.5"));
    EXPECT_EQ(number(d, "TAXAMT"), QStringLiteral("-2788.99"));
    EXPECT_EQ(number(d, "TAXJIN"), QStringLiteral("-320.85"));
    EXPECT_EQ(number(d, "taxprice"), QStringLiteral("5577.99"));
    // An employee the look-up lists do not hold has no name.
    exec("UPDATE STOREXSTHM SET EMPID = 'E9' WHERE BILLID = ?", {r1});
    f.query();
    d->last();
    EXPECT_EQ(text(d, "EMPNAME"), QString());
}

TEST_P(SalesLineReports, ProcedureFormsShowTheBillsFigures)
{
    TFormXSCKBILLMXB goods;
    goods.query();
    // The amounts are those the bills posted: the return's own cents, negative.
    EXPECT_EQ(rows(goods, "BILLCODE"), (QStringList{d1 + " 3421.4", d1 + " 570", d2 + " 9841.2", r1 + " -2468.14"}));
    EXPECT_EQ(rows(goods, "CLIENTNAME", "DunQTY"), (QStringList{"Client 0.858", "Client 3.5", "二号客户 2.4", "Client -0.5"}));
    EXPECT_EQ(rows(goods, "PRICETYPENAME", "QUANTITY"), (QStringList{"重量 2", "数量 3", "重量 4", "重量 -1"}));
    EXPECT_EQ(rows(goods, "UNIT", "TAXAMT"), (QStringList{"件 3866.19", "支 644.1", "件 11120.56", "件 -2788.99"}));

    TFormCLIENTXSCKMXB client;
    client.query();
    // By client; the quantity the line is priced by.
    EXPECT_EQ(rows(client, "BILLCODE", "QUANTITY"), (QStringList{d1 + " 0.858", d1 + " 3", r1 + " -0.5", d2 + " 2.4"}));
    EXPECT_EQ(rows(client, "GOODSNAME", "PRICE"),
              (QStringList{"Steel G1 3987.65", "Steel G2 200", "Steel G1 4936.274", "Steel G1 4100.5"}));
}

// PostgreSQL reads a line list in parts from a view of its own, the heads
// of both kinds merged in their order: its lines, with their columns'
// types, are those of the view the summaries and footers read.
TEST_P(SalesLineReports, ThePostgresListInBillOrderHoldsTheLinesOfTheSalesView)
{
    if (!conn->isPostgres())
        GTEST_SKIP() << "SQLite reads the one view";
    expectSameLines(QStringLiteral("VIEWXSCKINORDER"), QStringLiteral("VIEWXSCKGOODSCODE"));
}

// SQLite reads the lines by client from a view that names its heads'
// index by client: its lines and their columns' types are those of the
// sales view, returns included.
TEST_P(SalesLineReports, TheSqliteListByClientHoldsTheLinesOfTheSalesView)
{
    if (conn->isPostgres())
        GTEST_SKIP() << "PostgreSQL reads its in-order view by client";
    expectSameLines(QStringLiteral("VIEWXSCKBYCLIENT"), QStringLiteral("VIEWXSCKGOODSCODE"));
}

// Bills of one client on one day, with the same goods: the lists by date
// and by client keep them by number and a bill's lines by theirs, read
// whole or in parts. Each line's quantity is the weight it is priced by.
TEST_P(SalesLineReports, LinesOfOneClientsDayComeByBillAndLine)
{
    const QString n1 = sale(Delivery, QDate(2026, 3, 5), "C1", "E1", "", {{.unitQty = 1, .qty = 1, .price = 1000}});
    const QString n2 = sale(Delivery, QDate(2026, 3, 5), "C1", "E2", "",
                            {{.unitQty = 2, .qty = 1.5, .price = 2000}, {.unitQty = 1, .qty = 0.5, .price = 2000}});
    ASSERT_LT(d1, n1);
    ASSERT_LT(n1, n2);
    // 1 t at 1000: 1000.00; 1.5 t and 0.5 t at 2000: 3000.00 and 1000.00.
    const QStringList byDate{d1 + " 3421.4", d1 + " 570",  n1 + " 1000", n2 + " 3000",
                             n2 + " 1000",   d2 + " 9841.2", r1 + " -2468.14"};
    const QStringList byClient{d1 + " 0.858", d1 + " 3",    n1 + " 1", n2 + " 1.5",
                               n2 + " 0.5",   r1 + " -0.5", d2 + " 2.4"};
    TFormXSCKBILLMXB goods;
    TFormCLIENTXSCKMXB client;
    const struct
    {
        SalesReportBase *form;
        const char *figure;
        const QStringList &lines;
    } cases[] = {{&goods, "AMT", byDate}, {&client, "QUANTITY", byClient}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        c.form->query();
        ASSERT_TRUE(c.form->allRead());
        EXPECT_EQ(rows(*c.form, "BILLCODE", c.figure), c.lines);

        TFormReportBase::setRowsInParts(3, 2);
        const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
        c.form->query();
        ASSERT_EQ(c.form->dataSet()->rowsRead(), 3);
        EXPECT_EQ(c.form->dataSet()->recordCount(), int(c.lines.size()));
        EXPECT_EQ(rows(*c.form, "BILLCODE", c.figure), c.lines);
    }
}

// The procedure forms show their first lines at once and read the rest
// behind them, the lines and their types those of a whole read.
TEST_P(SalesLineReports, ProcedureFormsReadTheirLinesInParts)
{
    TFormReportBase::setRowsInParts(2, 2);
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    TFormXSCKBILLMXB goods;
    TFormCLIENTXSCKMXB client;
    TFormGOODSXSCKMLRMXB profit;
    const struct
    {
        SalesReportBase *form;
        const char *code;
        const char *figure;
        QStringList lines;
    } cases[] = {
        {&goods, "BILLCODE", "TAXAMT", {d1 + " 3866.19", d1 + " 644.1", d2 + " 11120.56", r1 + " -2788.99"}},
        {&client, "BILLCODE", "QUANTITY", {d1 + " 0.858", d1 + " 3", r1 + " -0.5", d2 + " 2.4"}},
        {&profit, "BILLCODE", "MLRAMT", {d1 + " 847.4", d1 + " 45", d2 + " 2641.2", r1 + " -968.14"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        c.form->query();
        DataSet *d = c.form->dataSet();
        ASSERT_EQ(d->rowsRead(), 2);
        EXPECT_FALSE(c.form->allRead());
        EXPECT_EQ(c.form->grid()->view()->model()->rowCount(), 2);
        EXPECT_EQ(d->fieldByName(QStringLiteral("BILLDATE"))->dataType(), FieldType::Date);
        for (int turn = 0; turn < 100 && !c.form->allRead(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(c.form->allRead());
        EXPECT_EQ(c.form->grid()->view()->model()->rowCount(), 4);
        EXPECT_EQ(rows(*c.form, c.code, c.figure), c.lines);
        EXPECT_EQ(d->fieldByName(QStringLiteral("BILLTYPE"))->dataType(), FieldType::Integer);
    }
}

// A reader that takes every line left after some were read in parts (a
// count, an export) gets each of the rest once, in the form's order:
// PostgreSQL reads them from the statement planned for all rows, past
// those the parts gave.
TEST_P(SalesLineReports, LineListsTakeTheRestWholeAfterParts)
{
    TFormReportBase::setRowsInParts(1, 1);
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    TFormXSMXB lines;
    TFormXSCKBILLMXB goods;
    TFormCLIENTXSCKMXB client;
    TFormGOODSXSCKMLRMXB profit;
    const struct
    {
        SalesReportBase *form;
        const char *code;
        const char *figure;
        QStringList lines;
    } cases[] = {
        {&lines, "CODE", "AMT", {d1 + " 3421.4", d1 + " 570", d2 + " 9841.2", r1 + " -2468.13"}},
        {&goods, "BILLCODE", "TAXAMT", {d1 + " 3866.19", d1 + " 644.1", d2 + " 11120.56", r1 + " -2788.99"}},
        {&client, "BILLCODE", "QUANTITY", {d1 + " 0.858", d1 + " 3", r1 + " -0.5", d2 + " 2.4"}},
        {&profit, "BILLCODE", "MLRAMT", {d1 + " 847.4", d1 + " 45", d2 + " 2641.2", r1 + " -968.14"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        c.form->query();
        DataSet *d = c.form->dataSet();
        ASSERT_EQ(d->rowsRead(), 1);
        ASSERT_TRUE(d->fetchMore(1));
        ASSERT_EQ(d->rowsRead(), 2);
        EXPECT_EQ(d->recordCount(), 4);
        EXPECT_TRUE(c.form->allRead());
        EXPECT_EQ(rows(*c.form, c.code, c.figure), c.lines);
        // Read again the same way, the data set starts over.
        c.form->query();
        EXPECT_EQ(d->recordCount(), 4);
    }
}

// Each line's partner is named by its flag: a vendor acting as client (D2,
// flagged) by the vendor of that key, though a client has the same key; a
// key no partner has (R1) leaves the name null. The same whether the lines
// come in parts of one, each part's names read then, or whole.
TEST_P(SalesLineReports, LinesNameTheirPartnerByItsFlagWhateverTheParts)
{
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('C2', 'C2', '供方二')");
    exec("UPDATE STOREXSCKM SET ClientFlag = 1 WHERE BILLID = ?", {d2});
    exec("UPDATE STOREXSTHM SET CLIENTID = 'C9' WHERE BILLID = ?", {r1});
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    for (const int part : {1, 1000}) {
        TFormReportBase::setRowsInParts(part, part);
        TFormXSCKBILLMXB goods;
        TFormCLIENTXSCKMXB client;
        TFormGOODSXSCKMLRMXB profit;
        const struct
        {
            SalesReportBase *form;
            QStringList names;      // "bill name", null names as "-"
        } cases[] = {
            {&goods, {d1 + " Client", d1 + " Client", d2 + " 供方二", r1 + " -"}},
            {&client, {d1 + " Client", d1 + " Client", d2 + " 供方二", r1 + " -"}},   // C1, C2, C9
            {&profit, {d1 + " Client", d1 + " Client", d2 + " 供方二", r1 + " -"}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.form->windowTitle().toStdString() << ", parts of " << part);
            c.form->query();
            DataSet *d = c.form->dataSet();
            ASSERT_EQ(d->recordCount(), 4);
            QStringList names;
            for (d->first(); !d->eof(); d->next()) {
                const Field *name = d->fieldByName(QStringLiteral("CLIENTNAME"));
                names << text(d, "BILLCODE") + QLatin1Char(' ') + (name->isNull() ? QStringLiteral("-") : name->asString());
            }
            EXPECT_EQ(names, c.names);
        }
    }
}

// Clients of one bill each, more than a column looks up its texts for (so
// their keys are kept as each their own): every line still names its own.
TEST_P(SalesLineReports, LinesNameTheirPartnerWhenEachHasABillOfItsOwn)
{
    constexpr int Bills = 5000;
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                .arg(Bills);
    conn->exec(numbers + QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) SELECT 'K' || i, 'K' || i, '客户' || i FROM n"));
    // Copies of D2 and its line, bill n to client Kn.
    const auto copy = [&](const char *table, const QMap<QString, QString> &made) {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
        const QSqlRecord record = q.record();
        SqlConnection::release(q);
        QStringList columns, values;
        for (int i = 0; i < record.count(); ++i) {
            columns << record.fieldName(i);
            values << made.value(record.fieldName(i).toUpper(), record.fieldName(i));
        }
        conn->exec(numbers + QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM n, %1 WHERE BILLID = ?")
                                 .arg(QLatin1String(table), columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                   {d2});
    };
    copy("STOREXSCKM", {{"BILLID", "'X' || i"}, {"CODE", "'XC' || i"}, {"CLIENTID", "'K' || i"}});
    copy("STOREXSCKD", {{"BILLID", "'X' || i"}, {"ITEMNO", "'XI' || i"}});

    TFormXSCKBILLMXB goods;
    goods.query();
    DataSet *d = goods.dataSet();
    ASSERT_EQ(d->recordCount(), 4 + Bills);
    int named = 0;
    for (d->first(); !d->eof(); d->next()) {
        const QString code = text(d, "BILLCODE");
        if (!code.startsWith(QLatin1String("XC")))
            continue;
        ASSERT_EQ(text(d, "CLIENTNAME"), QStringLiteral("客户") + code.mid(2)) << code.toStdString();
        ++named;
    }
    EXPECT_EQ(named, Bills);
}

// Sets the conditions of a case on a form.
struct Conditions
{
    QDate from{}, to{};
    QString store{}, client{}, employee{}, department{}, category{}, code{}, material{};
};

void apply(SalesReportBase &f, const Conditions &c)
{
    if (c.from.isValid()) {
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(c.from, c.to);
    }
    const auto pick = [](PickedFilter *filter, const QString &key) {
        if (key.isEmpty() || !filter)
            return;
        filter->box()->setChecked(true);
        filter->setKey(key);
    };
    pick(f.store(), c.store);
    pick(f.client(), c.client);
    pick(f.employee(), c.employee);
    pick(f.department(), c.department);
    pick(f.category(), c.category);
    const auto type = [](TextFilter *filter, const QString &value) {
        if (value.isEmpty() || !filter)
            return;
        filter->box()->setChecked(true);
        filter->edit()->setText(value);
    };
    type(f.goodsCode(), c.code);
    type(f.material(), c.material);
}

TEST_P(SalesLineReports, ConditionsOfEachForm)
{
    // Lines named by bill and goods; forms without a department filter
    // leave that condition out.
    struct Case
    {
        const char *name;
        Conditions conditions;
        QStringList lines;
    };
    const QString a = d1 + "/G1", b = d1 + "/G2", c = d2 + "/G1", r = r1 + "/G1";
    const QList<Case> cases{
        {"none", {}, {a, b, c, r}},
        {"dates, both ends in", {QDate(2026, 3, 20), QDate(2026, 3, 25)}, {c, r}},
        {"store", {.store = "S2"}, {b}},
        {"client", {.client = "C1"}, {a, b, r}},
        {"employee", {.employee = "E2"}, {c}},
        {"category", {.category = "02"}, {b}},
        {"goods code", {.code = "G2"}, {b}},
        {"material", {.material = "Q23"}, {a, c, r}},
        {"wildcard typed is literal", {.code = "G%"}, {}},
        {"quote in a key", {.client = "C1' OR '1'='1"}, {}},
        {"quote typed", {.material = "Q'5"}, {}},
        {"everything set", {QDate(2026, 3, 1), QDate(2026, 3, 31), "S1", "C1", "E1", "D1", "01", "G1", "Q235"}, {a, r}},
    };
    const auto formLines = [](SalesReportBase &f, const char *code) {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next())
            out << d->fieldByName(QLatin1String(code))->asString() + QLatin1Char('/')
                       + d->fieldByName(QStringLiteral("GOODSCODE"))->asString();
        out.sort();
        return out;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TFormXSMXB lines;
        TFormXSCKBILLMXB goods;
        TFormCLIENTXSCKMXB client;
        const QList<std::pair<SalesReportBase *, const char *>> forms{{&lines, "CODE"}, {&goods, "BILLCODE"},
                                                                       {&client, "BILLCODE"}};
        for (const auto &[form, code] : forms) {
            SCOPED_TRACE(form->definition().formName.toStdString());
            Conditions conditions = k.conditions;
            QStringList expected = k.lines;
            if (!form->department())
                conditions.department.clear();
            apply(*form, conditions);
            form->query();
            expected.sort();
            EXPECT_EQ(formLines(*form, code), expected);
            if (QLatin1String(k.name) == QLatin1String("everything set")
                && form->definition().style == ReportDataStyle::WhereProcedure) {
                // Longer than the size the procedure declares (300, 500):
                // the whole text reaches it.
                EXPECT_GT(form->lastWhereText().size(), WhereReport::whereSize(*form->definition().whereCall));
            }
        }
    }
}

TEST_P(SalesLineReports, PrintVariablesAreThoseOfTheDataShown)
{
    TFormXSCKBILLMXB f;
    apply(f, {QDate(2026, 3, 1), QDate(2026, 3, 31), "S1", "C1", "E1", "", "01", "G1", "Q235"});
    f.query();
    const QVariantMap &v = f.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("开始日期")).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(v.value(QStringLiteral("截止日期")).toString(), QStringLiteral("2026-03-31"));
    EXPECT_EQ(v.value(QStringLiteral("客户")).toString(), QStringLiteral("Client"));
    EXPECT_EQ(v.value(QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(v.value(QStringLiteral("仓库")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(v.value(QStringLiteral("钢材编码")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(v.value(QStringLiteral("钢材材质")).toString(), QStringLiteral("Q235"));
    // A box not ticked leaves its variable empty.
    f.goodsCode()->box()->setChecked(false);
    f.query();
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("钢材编码")).toString(), QString());
}

// A bill form stand-in that records what the dispatcher handed it.
QString g_openedMaster;
QWidget *recordingBill()
{
    g_openedMaster = Global->OpenMasterSQL;
    return new QWidget;
}

TEST_P(SalesLineReports, RowsOpenTheirBill)
{
    for (const char *name : {"TFormXSCKBILL", "TFormXSTHBILL"})
        FormRegistry::registerForm(QLatin1String(name), recordingBill);
    TFormXSMXB f;
    ASSERT_NE(f.action(QStringLiteral("单据")), nullptr);
    f.query();
    f.dataSet()->last();
    f.action(QStringLiteral("单据"))->trigger();
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STOREXSTHM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(r1));
    f.dataSet()->first();
    const QModelIndex cell = f.grid()->view()->model()->index(0, 0);
    emit f.grid()->view()->doubleClicked(cell);
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STOREXSCKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(d1));
    for (const char *name : {"FormXSCKBILL", "FormXSTHBILL"}) {
        FormRegistry::unregisterForm(QLatin1Char('T') + QLatin1String(name));
        while (QWidget *open = FindOpenForm(QLatin1String(name)))
            delete open;
    }
    // The procedure forms have no drill-down.
    TFormXSCKBILLMXB goods;
    EXPECT_EQ(goods.action(QStringLiteral("单据")), nullptr);
}

TEST_P(SalesLineReports, PrintExportAndMenu)
{
    registerReportForms();
    QTemporaryDir dir;

    TFormXSMXB first;
    first.print();      // before a query
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    EXPECT_TRUE(presented.isEmpty());

    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormXSMXB", "入库管理明细表"}, {"TFormXSCKBILLMXB", "商品销售明细表"}, {"TFormCLIENTXSCKMXB", "客户销售明细表"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        auto *form = qobject_cast<SalesReportBase *>(FormRegistry::create(QLatin1String(expected.className)));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->dates()->box()->setChecked(true);
        form->dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        form->query();
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle)}));
        delete form;
    }
    EXPECT_EQ(presented.size(), 3);
}

NORVIK_ENGINE_TESTS(SalesLineReports);

} // namespace
