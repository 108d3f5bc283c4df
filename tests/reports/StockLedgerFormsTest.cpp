// The three current-stock report forms on booked stock.
#include "ReportFixture.h"
#include "support/DecimalLiteral.h"

#include "core/FormRegistry.h"
#include "platform/Money.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/ReportForms.h"
#include "reports/UFormSTORELEDGER.h"
#include "reports/UFormSTORELEDGER_QTY.h"
#include "reports/UFormSTORELEDGER_XIAN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

// Opens the stock report forms on a database with booked stock and checks the figures they show
// against the books or against sums worked out by hand. A test usually prepares tables and stub
// procedures, opens a form, sets its conditions, calls query() and then reads the data set, the
// grid footers and the shown variables. Changes to GOODS, GOODSINIT or the price procedures have
// to come before query(), because the form works from what it finds then. Two tests shrink the
// static part size used for reading rows, and restore it through a scope guard. Printing and
// export are checked through the records the fixture keeps in presented and dialogs.
class StockLedgerForms : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        bookStock();
        login();
    }

    // Hands back a form that is shown but not yet queried, so a test can set conditions before its
    // first query().
    template <typename Form>
    Form *open()
    {
        auto *form = new Form;
        form->show();
        return form;
    }

    // Walks the data set from first() to the end, so the cursor is left at eof. Rows are keyed by
    // GOODSID: two rows of one item would collapse into one, which the callers' checks on size or
    // on footer totals bring to light.
    static QHash<QString, QVariantMap> rowsOf(DataSet *ds, const QStringList &fields)
    {
        QHash<QString, QVariantMap> rows;
        for (ds->first(); !ds->eof(); ds->next()) {
            QVariantMap row;
            for (const QString &f : fields) {
                const Field *field = ds->fieldByName(f);
                // Float fields are taken as Decimal, because a comparison of doubles could hide or
                // invent a difference in the last digits.
                row.insert(f, field->dataType() == FieldType::Float ? QVariant::fromValue(field->asDecimal())
                                                                    : field->value());
            }
            rows.insert(ds->fieldByName(QStringLiteral("GOODSID"))->asString(), row);
        }
        return rows;
    }

    // Returns a copy of the parameter values as they stand now, so it has to be called again after
    // another query().
    static QVariantMap paramsOf(DataSet *ds)
    {
        QVariantMap values;
        // The cast is unchecked: the data set passed in must really be a StoredProc.
        for (const ProcParam &p : static_cast<StoredProc *>(ds)->params())
            values.insert(p.name, p.value);
        return values;
    }
};

TEST_P(StockLedgerForms, ValuedFormAgreesWithTheLedgerAndTotalsItsFooter)
{
    auto *form = open<TFormSTORELEDGER>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("当前库存表---（数量与金额样式）"));
    EXPECT_EQ(form->storeList()->text(), QStringLiteral("0000  全部仓库"));
    form->query();

    const QHash<QString, Booked> expected = booked();
    const auto rows = rowsOf(form->dataSet(), {QStringLiteral("UNITQTY"), QStringLiteral("EQTY"), QStringLiteral("EAMOUNT"),
                                               QStringLiteral("EPRICE"), QStringLiteral("goodsname")});
    ASSERT_EQ(rows.size(), 3);
    const auto exact = [](const QVariantMap &row, const char *field) {
        return Decimal::fromVariant(row.value(QLatin1String(field)));
    };
    Decimal weight;
    Decimal value;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(exact(*it, "EQTY"), expected[it.key()].qty);
        EXPECT_EQ(exact(*it, "UNITQTY"), expected[it.key()].mqty);
        EXPECT_FALSE(it->value(QStringLiteral("goodsname")).toString().isEmpty());
        // The weight is summed from the books but the value from the form's own rows. The EQTY
        // footer is thus tested against an independent total, while the value gets its own
        // comparison with the books below.
        weight += expected[it.key()].qty;
        value += exact(*it, "EAMOUNT");
    }
    // Moving average: the weight at the cost on hand is the book value.
    EXPECT_EQ(exact(rows[B], "EAMOUNT"), expected[B].amount);
    // B has 3 t on hand worth 6000, and 6000 / 3 = 2000 a tonne.
    EXPECT_EQ(exact(rows[B], "EPRICE"), 2000);
    // Goods kept by count are valued per piece: 20 pieces bought for 1000.
    EXPECT_EQ(exact(rows[C], "EPRICE"), 50);
    EXPECT_EQ(exact(rows[C], "EAMOUNT"), 1000);
    // Every row is worth what the books hold, so the footer is the books' total.
    Decimal books;
    for (const Booked &b : expected)
        books += b.amount;
    // Compared as footer text with two decimals, so digits beyond the cents in a row's amount do
    // not decide the result.
    EXPECT_EQ(Money::footerText(value, 2), Money::footerText(books, 2));

    DataGrid *grid = form->grid();
    EXPECT_EQ(grid->footer(QStringLiteral("GOODSNAME")), QStringLiteral("     合       计"));
    EXPECT_EQ(grid->footer(QStringLiteral("EQTY")), Money::footerText(weight, 3));
    EXPECT_EQ(grid->footer(QStringLiteral("EAMOUNT")), Money::footerText(value, 2));
    const QVariantMap &vars = form->shownVariables();
    // The variables must carry the same formatted text as the footers, so that a printed total
    // cannot differ from the one on screen.
    EXPECT_EQ(vars.value(QStringLiteral("数量合计")), grid->footer(QStringLiteral("EQTY")));
    EXPECT_EQ(vars.value(QStringLiteral("金额合计")), grid->footer(QStringLiteral("EAMOUNT")));
    EXPECT_EQ(vars.value(QStringLiteral("理论重量合计")), grid->footer(QStringLiteral("LLZhongLiang")));
    EXPECT_EQ(vars.value(QStringLiteral("仓库")), QStringLiteral("0000  全部仓库"));
}

TEST_P(StockLedgerForms, CalculatedFiguresOfARow)
{
    // 2 t at a cost of 2468.13579 in 3 pieces, 12.5 kg a metre.
    exec("UPDATE GOODS SET MiZhong = 12.5, RATE = 700 WHERE GOODSID = ?", {B});
    // No store or month is named, so the balance rows of B all get these figures. The 2 t expected
    // below hold only while a single one of them counts toward the report.
    exec("UPDATE GOODSINIT SET EQTY = 2, EMQTY = 3 WHERE GOODSID = ?", {B});
    // The stub ignores its inputs and gives one price for whatever item is asked. That is enough
    // here, as the code filter below leaves B alone in the result.
    registry.add({QStringLiteral("GET_EPRICE"),
                  {{QStringLiteral("@GOODSID")}, {QStringLiteral("@STOREID")},
                   {QStringLiteral("@EPRICE"), ParamDirection::Output, QMetaType::Double}},
                  false,
                  [](ProcedureContext &c) { c.setOutput(QStringLiteral("@EPRICE"), 2468.13579); }});
    // No price in the list: the form asks for the item's price by itself.
    registry.add({QStringLiteral("GET_EPRICE_LIST"), {{QStringLiteral("@STOREID")}}, false, [](ProcedureContext &c) {
                      RowSet none;
                      // Even an empty list names its columns and types, so GOODSID and EPRICE can
                      // be found in a result without rows.
                      none.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("EPRICE")};
                      none.types = {QMetaType::QString, QMetaType::Double};
                      c.setResult(none);
                  }});
    // Follows the SQL updates and comes before the form is opened, so that the lookups hold the
    // new MiZhong and RATE.
    dm->RefreshLookups();
    auto *form = open<TFormSTORELEDGER>();
    // The box has to be ticked as well as the text filled in; text beside an unticked box does not
    // become a condition.
    form->codeFilter()->box()->setChecked(true);
    form->codeFilter()->edit()->setText(scalar("SELECT CODE FROM GOODS WHERE GOODSID = ?", {B}).toString());
    form->query();
    DataSet *ds = form->dataSet();
    ASSERT_EQ(ds->recordCount(), 1);
    auto number = [ds](const char *f) { return ds->fieldByName(QLatin1String(f))->asDecimal(); };
    EXPECT_EQ(number("EPRICE"), 2468.13579_d);
    // 2 x 2468.13579 = 4936.27158, kept to four decimals as 4936.2716.
    EXPECT_EQ(number("EAMOUNT"), 4936.2716_d);
    // The price per piece is taken from the amount and rounded to cents: 4936.2716 / 3 =
    // 1645.4238.. -> 1645.42.
    EXPECT_EQ(number("MEPRICE"), 1645.42_d);
    // Stock is in tonnes and MiZhong in kilograms: 2000 kg / 12.5 kg a metre = 160 m.
    EXPECT_EQ(number("ZongLen"), 160);
    // RATE is kilograms per piece and the result is tonnes: 700 x 3 = 2100 kg = 2.1 t. It comes
    // from the count, so it may differ from the 2 t in stock.
    EXPECT_EQ(number("LLZhongLiang"), 2.1_d);
    EXPECT_EQ(number("KeYongQuanTity"), 2);
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), QStringLiteral("4,936.27"));
}

// Each row of one query works out its own figures from its own item: the
// item data, the secondary quantity and the costs are filled over every
// row at once, so a row must not take another row's item or figures.
TEST_P(StockLedgerForms, EveryRowWorksOutItsOwnFigures)
{
    // The three items differ in which figure is zero, so a value taken from a neighbouring row
    // gives a visibly wrong result. Numbers are written as text to reach Decimal without passing
    // through a double.
    const struct Item
    {
        const QString &id;
        const char *weight, *count, *price;     // stock and cost price
        const char *perMetre, *rate, *bundle;   // kg a metre, kg a unit, units a bundle
    } items[] = {
        {A, "2.5", "7", "2468.13579", "12.5", "380", "3"},
        {B, "0.333", "0", "3000.5", "0", "120", "0"},
        {C, "0", "20", "50", "8", "0", "0"},
    };
    // Dereferences the parse result without a check, so it is meant for the well-formed literals
    // of the tables here.
    const auto number = [](const char *text) { return *Decimal::parse(QString::fromLatin1(text)); };
    QHash<QString, Decimal> prices;
    for (const Item &i : items) {
        // Clears the item in all stores and months first, so that the row filled next is its whole
        // stock. EAMOUNT stays 0 afterwards, which means the amounts expected below can come from
        // the price list but not from the book value.
        exec("UPDATE GOODSINIT SET EQTY = 0, EMQTY = 0, EAMOUNT = 0 WHERE GOODSID = ?", {i.id});
        // An item may have a balance row in several stores. MIN(STOREID) picks one of them for
        // this period, so the weight and count enter the total once.
        exec("UPDATE GOODSINIT SET EQTY = ?, EMQTY = ? WHERE GOODSID = ? AND YYYYMM = ? AND STOREID = "
             "(SELECT MIN(STOREID) FROM GOODSINIT WHERE GOODSID = ? AND YYYYMM = ?)",
             {QString::fromLatin1(i.weight), QString::fromLatin1(i.count), i.id, period(), i.id, period()});
        exec("UPDATE GOODS SET MiZhong = ?, RATE = ?, Rate1 = ?, UNIT1 = '捆', UNIT = '支' WHERE GOODSID = ?",
             {QString::fromLatin1(i.perMetre), QString::fromLatin1(i.rate), QString::fromLatin1(i.bundle), i.id});
        prices.insert(i.id, number(i.price));
    }
    // The price list as it stands when registered.
    const auto registerPriceList = [this](const QHash<QString, Decimal> &prices) {
        // The procedure captures its own copy of the prices. Taking C out of the map later
        // therefore has no effect until the list is registered again.
        registry.add({QStringLiteral("GET_EPRICE_LIST"), {{QStringLiteral("@STOREID")}}, false, [prices](ProcedureContext &c) {
                          RowSet list;
                          list.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("EPRICE")};
                          // The price column is typed as Decimal, not double, so 2468.13579
                          // arrives exactly and the product can be checked to its fourth decimal.
                          list.types = {QMetaType::QString, QMetaType::Type(qMetaTypeId<Decimal>())};
                          for (auto it = prices.begin(); it != prices.end(); ++it)
                              list.rows.append({it.key(), QVariant::fromValue(it.value())});
                          c.setResult(list);
                      }});
    };
    registerPriceList(prices);
    dm->RefreshLookups();

    // Worked out by hand. A: 2.5 t x 2468.13579 = 6170.339475 -> 6170.3395,
    // a unit 6170.3395 / 7 = 881.4770.. -> 881.48, 2.5 t / 12.5 kg a metre =
    // 200 m, 380 kg x 7 = 2.66 t, 7 units in bundles of 3 = 2 bundles and 1.
    // B: 0.333 t x 3000.5 = 999.1665; no units, so no price per unit; no
    // weight a metre, so no length. C is kept by count: 20 x 50 = 1000, 50
    // a unit, 0 t over 8 kg a metre is 0 m.
    const struct
    {
        const QString &id;
        const char *amount;
        const char *unitPrice;      // nullptr: none
        const char *length;         // nullptr: none
        const char *theoretical;
        const char *freeWeight;
        const char *secondary;
    } want[] = {
        {A, "6170.3395", "881.48", "200", "2.66", "2.5", "2捆1支"},
        {B, "999.1665", nullptr, nullptr, "0", "0.333", ""},
        {C, "1000", "50", "0", "0", "0", "20支"},
    };
    auto *form = open<TFormSTORELEDGER>();
    form->query();
    DataSet *ds = form->dataSet();
    ASSERT_EQ(ds->recordCount(), 3);
    // Reads a cell by row number, without walking the cursor, so that rows filled together can be
    // checked in whatever order suits the test.
    const auto cell = [ds](int row, const char *field) {
        return ds->rowExactValue(row, ds->fieldByName(QLatin1String(field))->index());
    };
    // Finds rows by item id, so the checks do not depend on the order in which the report returns
    // them.
    QHash<QString, int> rowOf;
    for (int r = 0; r < ds->recordCount(); ++r)
        rowOf.insert(cell(r, "GOODSID").toString(), r);
    for (const auto &w : want) {
        SCOPED_TRACE(w.id.toStdString());
        // Needed before the lookup: operator[] on a missing key would insert 0, and the checks
        // would then run against the first row.
        ASSERT_TRUE(rowOf.contains(w.id));
        const int r = rowOf[w.id];
        const auto expectNumber = [&](const char *field, const char *text) {
            const QVariant v = cell(r, field);
            // Null and zero are different answers. B has no count to divide by, so its MEPRICE is
            // null, whereas C has a weight per metre but 0 t in stock, so its ZongLen is a real 0.
            if (!text)
                EXPECT_TRUE(v.isNull()) << field << " " << v.toString().toStdString();
            else
                EXPECT_EQ(Decimal::fromVariant(v), number(text)) << field;
        };
        expectNumber("EPRICE", w.id == A ? "2468.13579" : w.id == B ? "3000.5" : "50");
        expectNumber("EAMOUNT", w.amount);
        expectNumber("MEPRICE", w.unitPrice);
        expectNumber("ZongLen", w.length);
        expectNumber("LLZhongLiang", w.theoretical);
        expectNumber("KeYongQuanTity", w.freeWeight);
        // The text splits the count by the bundle size: 7 in threes gives 2捆1支. With a bundle size
        // of 0 there is no split and 20 stays 20支, and a count of 0 gives an empty text.
        EXPECT_EQ(cell(r, "FuZhuQTY").toString(), QString::fromUtf8(w.secondary));
        EXPECT_EQ(cell(r, "goodsname").toString(),
                  scalar("SELECT NAME FROM GOODS WHERE GOODSID = ?", {w.id}).toString());
    }
    // 6170.3395 + 999.1665 + 1000 = 8169.506; 2.5 + 0.333 t; 2.66 t in theory.
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), QStringLiteral("8,169.51"));
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("2.833"));
    EXPECT_EQ(form->grid()->footer(QStringLiteral("LLZhongLiang")), QStringLiteral("2.660"));

    // The quantities-only form fills the same figures but the costs.
    auto *plain = open<TFormSTORELEDGER_QTY>();
    plain->query();
    DataSet *q = plain->dataSet();
    ASSERT_EQ(q->recordCount(), 3);
    for (int r = 0; r < q->recordCount(); ++r) {
        const QString id = q->rowValue(r, q->fieldByName(QStringLiteral("GOODSID"))->index()).toString();
        SCOPED_TRACE(id.toStdString());
        for (const auto &w : want) {
            if (w.id != id)
                continue;
            const auto at = [q, r](const char *field) {
                return q->rowExactValue(r, q->fieldByName(QLatin1String(field))->index());
            };
            EXPECT_EQ(Decimal::fromVariant(at("LLZhongLiang")), number(w.theoretical));
            EXPECT_EQ(Decimal::fromVariant(at("KeYongQuanTity")), number(w.freeWeight));
            EXPECT_EQ(at("FuZhuQTY").toString(), QString::fromUtf8(w.secondary));
        }
    }
    // The cost field must be absent altogether from this form's data set, not just empty or
    // hidden.
    EXPECT_FALSE(q->findField(QStringLiteral("EPRICE")));

    // Read a row at a time, both forms show the first row with the same
    // footers, which their procedure summed as the rows work them out (the
    // item off the price list asks for its price by itself).
    TFormReportBase::setRowsInParts(1, 1);
    // The part size is static and so outlives this test. The guard puts it back even when an
    // ASSERT leaves the function early.
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    registry.add({QStringLiteral("GET_EPRICE"),
                  {{QStringLiteral("@GOODSID")}, {QStringLiteral("@STOREID")},
                   {QStringLiteral("@EPRICE"), ParamDirection::Output, QMetaType::Double}},
                  false,
                  [&](ProcedureContext &c) {
                      // Gives a price for C and zero for the others. If A or B were asked for one
                      // by one although they are on the list, their amounts would drop out of the
                      // EAMOUNT footer and the check below would fail.
                      c.setOutput(QStringLiteral("@EPRICE"),
                                  QVariant::fromValue(c.text(QStringLiteral("@GOODSID")).trimmed() == C ? number("50")
                                                                                                       : Decimal()));
                  }});
    // With C off the list, its price of 50 can reach the total of 8,169.51 through GET_EPRICE
    // alone.
    prices.remove(C);
    registerPriceList(prices);
    for (TFormStockLedgerBase *f : {static_cast<TFormStockLedgerBase *>(form), static_cast<TFormStockLedgerBase *>(plain)}) {
        f->query();
        // One row has been read, yet the footers checked next already cover three, so they cannot
        // have been summed from the rows in the grid.
        EXPECT_EQ(f->dataSet()->rowsRead(), 1);
        EXPECT_FALSE(f->allRead());
        EXPECT_EQ(f->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("2.833"));
        EXPECT_EQ(f->grid()->footer(QStringLiteral("LLZhongLiang")), QStringLiteral("2.660"));
        // The remaining rows arrive while events are processed. The limit of 100 turns makes a
        // read that stalls fail at the row count instead of hanging the test.
        for (int turn = 0; turn < 100 && !f->allRead(); ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(f->dataSet()->recordCount(), 3);
    }
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), QStringLiteral("8,169.51"));
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("金额合计")), QStringLiteral("8,169.51"));
}

TEST_P(StockLedgerForms, CostPriceIsTheExactQuotientToSixDecimals)
{
    // 1.6 t worth 1000.0001 in 3 pieces: 625.0000625 a tonne, 625.000063 to
    // six decimals (a double quotient is 625.00006249999.., which read back
    // is 625.000062). Worth 1.6 x 625.000063 = 1000.0001008 -> 1000.0001;
    // a piece 333.33336.. -> 333.33.
    exec("UPDATE GOODSINIT SET EQTY = 0, EMQTY = 0, EAMOUNT = 0 WHERE GOODSID = ?", {B});
    // The other balances of B were just set to zero, so this row alone decides the price over all
    // stores.
    exec("UPDATE GOODSINIT SET EQTY = 1.6, EMQTY = 3, EAMOUNT = 1000.0001 WHERE GOODSID = ? AND STOREID = ? AND YYYYMM = ?",
         {B, Second, period()});
    const Decimal price = *Decimal::parse(u"625.000063");
    // The one-item call and the price list must round alike, or the same item would be valued
    // differently depending on which of them supplied its price.
    EXPECT_EQ(dm->GetCostPrice(B, QStringLiteral("0000")), price);
    EXPECT_EQ(dm->GetCostPrices(QStringLiteral("0000")).value(B), price);

    auto *form = open<TFormSTORELEDGER>();
    form->codeFilter()->box()->setChecked(true);
    form->codeFilter()->edit()->setText(scalar("SELECT CODE FROM GOODS WHERE GOODSID = ?", {B}).toString());
    form->query();
    DataSet *ds = form->dataSet();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EPRICE"))->asDecimal(), price);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EAMOUNT"))->asDecimal(), *Decimal::parse(u"1000.0001"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("MEPRICE"))->asDecimal(), *Decimal::parse(u"333.33"));
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), QStringLiteral("1,000.00"));
    // Shown to three decimals and to cents.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EPRICE"))->displayText(), QStringLiteral("625.000"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EAMOUNT"))->displayText(), QStringLiteral("1,000.00"));
}

TEST_P(StockLedgerForms, ConditionsBecomeTypedParameters)
{
    // Makes the store's code differ from its STOREID. Otherwise a form that cut the id out of the
    // list text could still pass.
    exec("UPDATE STORE SET CODE = 'ZB-01' WHERE STOREID = ?", {Second});
    auto *form = open<TFormSTORELEDGER_QTY>();
    form->query();
    QVariantMap p = paramsOf(form->dataSet());
    EXPECT_EQ(p.value(QStringLiteral("@STOREID")), QStringLiteral("0000"));
    EXPECT_EQ(p.value(QStringLiteral("@YYYYMM")), period());
    // "GGGG" is the value sent for a condition that is not set.
    for (const char *name : {"@LCODE", "@GOODSCODE", "@GOODSNAME", "@modelNAME", "@SpecName", "@MAKEAREA"})
        EXPECT_EQ(p.value(QLatin1String(name)), QStringLiteral("GGGG")) << name;
    EXPECT_EQ(p.value(QStringLiteral("@ZEROFLAG")).toInt(), 0);

    // The store comes from the item's key, not from the first bytes of its text.
    QComboBox *stores = form->storeList()->combo();
    // The text has to match exactly, including the four spaces. findText() gives -1 when nothing
    // matches, and the combo box would then have no current item.
    stores->setCurrentIndex(stores->findText(QStringLiteral("ZB-01    二号仓库")));
    form->codeFilter()->box()->setChecked(true);
    // A ticked box with nothing but blanks counts as no condition, so "GGGG" is expected below.
    // The name " 12", in contrast, must keep its leading space.
    form->codeFilter()->edit()->setText(QStringLiteral("   "));
    form->nameFilter()->box()->setChecked(true);
    form->nameFilter()->edit()->setText(QStringLiteral(" 12"));
    form->modelFilter()->edit()->setText(QStringLiteral("Q235"));      // box not ticked
    form->zeroOption()->box()->setChecked(true);
    form->query();
    p = paramsOf(form->dataSet());
    EXPECT_EQ(p.value(QStringLiteral("@STOREID")), Second);
    EXPECT_EQ(p.value(QStringLiteral("@GOODSCODE")), QStringLiteral("GGGG"));
    EXPECT_EQ(p.value(QStringLiteral("@GOODSNAME")), QStringLiteral(" 12"));
    EXPECT_EQ(p.value(QStringLiteral("@modelNAME")), QStringLiteral("GGGG"));
    EXPECT_EQ(p.value(QStringLiteral("@ZEROFLAG")).toInt(), 1);
    EXPECT_FALSE(form->dataSet()->findField(QStringLiteral("EPRICE")));
    const QVariantMap &vars = form->shownVariables();
    EXPECT_EQ(vars.value(QStringLiteral("仓库")), QStringLiteral("ZB-01    二号仓库"));
    // The shown variable keeps the text as typed, although the parameter sent for it was "GGGG".
    // For the unticked model box it is empty and not "Q235".
    EXPECT_EQ(vars.value(QStringLiteral("钢材编码")), QStringLiteral("   "));
    EXPECT_EQ(vars.value(QStringLiteral("钢材材质")), QString());
}

TEST_P(StockLedgerForms, FifoFormShowsTheProcedureValues)
{
    // The costing run has to precede both the query and booked(), since it brings the booked
    // amounts to the first-in-first-out values that the form is compared with.
    ASSERT_EQ(recost(period()), 2);
    auto *form = open<TFormSTORELEDGER_XIAN>();
    EXPECT_FALSE(form->originFilter());
    form->query();
    const auto rows = rowsOf(form->dataSet(), {QStringLiteral("EQTY"), QStringLiteral("EAMOUNT")});
    const QHash<QString, Booked> expected = booked();
    Decimal value;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const Decimal amount = Decimal::fromVariant(it->value(QStringLiteral("EAMOUNT")));
        EXPECT_EQ(amount, expected[it.key()].amount) << it.key().toStdString();
        value += amount;
    }
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("金额合计")), Money::footerText(value, 2));
    // A 11 t, B 3 t, C kept by count; two decimals on this form.
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("14.00"));
}

// Read in parts, the first-in-first-out form shows its first row with the
// footers of every row, which the procedure summed; the rest follow.
TEST_P(StockLedgerForms, FifoInPartsShowsTheFootersOfEveryRow)
{
    ASSERT_EQ(recost(period()), 2);
    auto *form = open<TFormSTORELEDGER_XIAN>();
    form->query();
    // The snapshot taken next is the reference for the read in parts, so it must hold the complete
    // result.
    ASSERT_TRUE(form->allRead());
    const QStringList fields{QStringLiteral("GOODSID"), QStringLiteral("GOODSNAME"), QStringLiteral("MEQTY"),
                             QStringLiteral("EQTY"), QStringLiteral("EAMOUNT")};
    const auto whole = rowsOf(form->dataSet(), fields);
    ASSERT_GE(whole.size(), 2);
    Decimal value;
    for (const Booked &b : booked())
        value += b.amount;

    TFormReportBase::setRowsInParts(1, 1);
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    form->query();
    EXPECT_EQ(form->dataSet()->rowsRead(), 1);
    EXPECT_FALSE(form->allRead());
    // A 11 t, B 3 t, C kept by count; each valued at its books' value.
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("14.00"));
    EXPECT_EQ(form->grid()->footer(QStringLiteral("EAMOUNT")), Money::footerText(value, 2));
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("金额合计")), Money::footerText(value, 2));
    // Lets the event loop deliver the other rows, with a limit so that a stalled read ends in the
    // assertion below.
    for (int turn = 0; turn < 100 && !form->allRead(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->allRead());
    // Both sides are hashes by item, so this compares the rows' contents and not their order.
    EXPECT_EQ(rowsOf(form->dataSet(), fields), whole);
}

TEST_P(StockLedgerForms, PrintUsesTheConditionsOfTheDataShown)
{
    installTemplate();
    auto *form = open<TFormSTORELEDGER>();
    form->codeFilter()->box()->setChecked(true);
    form->codeFilter()->edit()->setText(QStringLiteral("X"));
    form->query();
    // Edited after the query: not what the preview shows.
    form->codeFilter()->edit()->setText(QStringLiteral("Y"));
    // Moves the store choice as well, so that both a text condition and a list condition differ
    // from what was queried.
    form->storeList()->combo()->setCurrentIndex(1);
    form->print();
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(form->report()->variable(QStringLiteral("钢材编码")), QStringLiteral("X"));
    EXPECT_EQ(form->report()->variable(QStringLiteral("仓库")), QStringLiteral("0000  全部仓库"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stock.pdf"));
    ASSERT_TRUE(form->report()->printToPdf(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_P(StockLedgerForms, PrintsToPdfAndExportsEachForm)
{
    installTemplate();
    QTemporaryDir dir;
    const QList<TFormStockLedgerBase *> forms{open<TFormSTORELEDGER>(), open<TFormSTORELEDGER_QTY>(),
                                              open<TFormSTORELEDGER_XIAN>()};
    for (TFormStockLedgerBase *form : forms) {
        SCOPED_TRACE(form->definition().formName.toStdString());
        form->query();
        // print() goes first, because the template check and the PDF below use the report as it
        // leaves it.
        form->print();
        ASSERT_TRUE(form->report()->hasTemplate());
        const QString pdf = dir.filePath(form->definition().formName + QStringLiteral(".pdf"));
        EXPECT_TRUE(form->report()->printToPdf(pdf));
        EXPECT_GT(QFileInfo(pdf).size(), 0);

        const QString sheet = dir.filePath(form->definition().formName + QStringLiteral(".html"));
        // The answer must be set before exportData(), which asks for a file name while it runs.
        dialogs.answerSaveFile(sheet);
        EXPECT_TRUE(form->exportData());
        EXPECT_TRUE(dialogs.saveRequests.last().fileName.startsWith(QStringLiteral("当前库存余额")));
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // SYLK whatever the extension chosen.
        EXPECT_TRUE(file.readAll().startsWith("ID;"));
    }
    // One entry for each of the three print() calls; writing the PDFs directly adds none.
    EXPECT_EQ(presented.size(), 3);
}

TEST_P(StockLedgerForms, MissingTemplatePrintsNothingAndPrintFormatFails)
{
    auto *form = open<TFormSTORELEDGER_QTY>();
    form->print();      // no readiness check, no template: nothing at all
    EXPECT_TRUE(presented.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Unlike print(), which quietly does nothing without a template, printFormat() reports the
    // lack by throwing.
    EXPECT_THROW(form->printFormat(), Exception);
}

TEST_P(StockLedgerForms, RegisteredByName)
{
    registerReportForms();
    for (const char *name : {"TFormSTORELEDGER", "TFormSTORELEDGER_QTY", "TFormSTORELEDGER_XIAN"}) {
        // The caller owns the widget that create() returns, hence the unique_ptr. An unknown name
        // is expected to show up as a null pointer at the assertion.
        std::unique_ptr<QWidget> form(FormRegistry::create(QLatin1String(name)));
        ASSERT_TRUE(form) << name;
        // The object name is the class name without its leading T: "TFormSTORELEDGER" becomes
        // "FormSTORELEDGER".
        EXPECT_EQ(form->objectName(), QLatin1String(name).mid(1));
    }
}

// TEST_P bodies run only once their suite is instantiated with parameters, so the tests above
// depend on this line.
NORVIK_ENGINE_TESTS(StockLedgerForms);
