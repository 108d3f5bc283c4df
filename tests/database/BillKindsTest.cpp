#include "database/BillKinds.h"

#include <QSet>

#include <gtest/gtest.h>

// A kind added twice, or two kinds sharing a table, code or form, would
// make the dispatcher, the posting and the forms disagree on which it is.
TEST(BillKindsTest, CodesTablesAndFormsNameOneKindEach)
{
    QSet<int> codes, listCodes;
    QSet<QString> tables, forms;
    for (const BillKind &k : BillKinds::all()) {
        SCOPED_TRACE(k.code);
        EXPECT_FALSE(codes.contains(k.code));
        EXPECT_FALSE(listCodes.contains(k.listCode));
        codes << k.code;
        listCodes << k.listCode;
        for (const QString &table : {k.master, k.detail, k.subDetail})
            if (!table.isEmpty()) {
                EXPECT_FALSE(tables.contains(table.toUpper())) << table.toStdString();
                tables << table.toUpper();
            }
        if (!k.form.isEmpty()) {
            EXPECT_FALSE(forms.contains(k.form));
            forms << k.form;
            EXPECT_FALSE(k.master.isEmpty());
        }
        EXPECT_TRUE(!k.posted || !k.master.isEmpty());
        EXPECT_TRUE(!k.stockLedger || (k.posted && !k.detail.isEmpty() && k.inOut != 0));
        EXPECT_FALSE(k.name.isEmpty());
        if (!k.master.isEmpty()) {
            EXPECT_EQ(BillKinds::byMaster(k.master.toLower()), &k);
            EXPECT_EQ(BillKinds::byMaster(QStringLiteral(" ") + k.master + QStringLiteral(" ")), &k);
        }
    }
    EXPECT_EQ(BillKinds::byMaster(QString()), nullptr);
    EXPECT_EQ(BillKinds::byMaster(QStringLiteral("GOODS")), nullptr);
}

TEST(BillKindsTest, LineRulesOfTheEngine)
{
    const struct
    {
        int code;
        bool bills, noLines, store;
    } cases[] = {
        {1, false, false, true},  {2, false, false, true},   {4, true, false, true},   {8, true, false, true},
        {21, true, false, true},  {22, true, false, true},   {102, false, false, true}, {500, false, false, true},
        {501, false, false, false}, {888, false, false, false}, {0, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BillKinds::linesAreBills(c.code), c.bills);
        EXPECT_EQ(BillKinds::mayHaveNoLines(c.code), c.noLines);
        EXPECT_EQ(BillKinds::linesNeedStore(c.code), c.store);
    }
    // Only an advance (receipt 5, payment 2) settles no bill and saves without lines.
    EXPECT_TRUE(BillKinds::mayHaveNoLines(4, 5));
    EXPECT_TRUE(BillKinds::mayHaveNoLines(8, 2));
    for (const auto &[code, kind] : {std::pair{4, 4}, std::pair{4, 6}, std::pair{4, 2}, std::pair{8, 5}, std::pair{21, 0}})
        EXPECT_FALSE(BillKinds::mayHaveNoLines(code, kind)) << code << " " << kind;
}

TEST(BillKindsTest, OrdersGoByOtherCodesInTheLists)
{
    EXPECT_EQ(BillKinds::byListCode(702), BillKinds::byCode(102));
    EXPECT_EQ(BillKinds::byListCode(701), BillKinds::byCode(103));
    EXPECT_EQ(BillKinds::byListCode(102), nullptr);
    EXPECT_EQ(BillKinds::byForm(QStringLiteral("formxsckbill"))->master, QStringLiteral("STOREXSCKM"));
}

// The stock-book tools take their tables from the rows: the deletion up to
// a period the fourteen bill tables (the valuation receipts only with the
// ledgers), the rebuild every bill the stock books keep, never the vouchers.
TEST(BillKindsTest, StockBookToolsFindTheirTablesInTheRows)
{
    QSet<QString> withBills, withLedgers, rebuilt;
    for (const BillKind &k : BillKinds::all()) {
        if (k.cutOff == BillKind::CutOff::WithBills)
            withBills << k.master;
        if (k.cutOff == BillKind::CutOff::WithLedgers)
            withLedgers << k.master;
        if (k.stockBooks && !k.master.isEmpty())
            rebuilt << k.master;
    }
    EXPECT_EQ(withBills, (QSet<QString>{"STORECGRKM", "STORECGFKM", "STORECKDBM", "STORECKPDM", "STOREMOVEM", "STOREQTCKM",
                                        "STOREQTRKM", "STOREQTSRM", "STOREXSCKM", "STORECSHM", "STOREXSSKM", "STOREFYKZM",
                                        "STOREXSTHM", "STORECGTHM"}));
    EXPECT_EQ(withLedgers, QSet<QString>{"STOREGJRKM"});
    for (const char *table : {"STORECGDDM", "STORECGFPM", "STOREXSFPM", "STOREYunFeiFKM", "STOREJGDM", "STOREQGDM",
                              "STOREXSDDM", "STORELiuHM", "STOREQGADM", "STOREGJRKM"})
        EXPECT_TRUE(rebuilt.contains(QLatin1String(table))) << table;
    EXPECT_TRUE(rebuilt.contains(QStringLiteral("STORECSHM")));
    EXPECT_FALSE(rebuilt.contains(QStringLiteral("CW_PingZhengM")));
    // A kind without a code of its own is found by no code.
    EXPECT_EQ(BillKinds::byCode(0), nullptr);
    EXPECT_EQ(BillKinds::byListCode(0), nullptr);
}

// Each posting finds its kinds by its rule: one opening stock and one
// transfer, a trade bill, a return and an order on each side, four
// settlements, two money-line bills of opposite directions.
TEST(BillKindsTest, PostingRulesNameTheirKinds)
{
    using P = BillKind::Posting;
    using S = BillKind::Side;
    EXPECT_EQ(BillKinds::onlyOf(P::Opening).code, -1);
    EXPECT_EQ(BillKinds::onlyOf(P::Transfer).code, 5);
    EXPECT_EQ(BillKinds::byPosting(P::Trade, S::Sales).code, 2);
    EXPECT_EQ(BillKinds::byPosting(P::Trade, S::Purchase).code, 1);
    EXPECT_EQ(BillKinds::byPosting(P::Return, S::Sales).code, 12);
    EXPECT_EQ(BillKinds::byPosting(P::Return, S::Purchase).code, 7);
    EXPECT_EQ(BillKinds::byPosting(P::Order, S::Sales).code, 102);
    EXPECT_EQ(BillKinds::byPosting(P::Order, S::Purchase).code, 103);
    EXPECT_EQ(BillKinds::byPosting(P::Settlement).size(), 4);
    EXPECT_EQ(BillKinds::byCode(3)->cashDirection, 1);
    EXPECT_EQ(BillKinds::byCode(13)->cashDirection, -1);
    EXPECT_EQ(BillKinds::codeList([](const BillKind &k) { return k.fixedCost; }), QStringLiteral("202, 203"));
    // Receipts settle with 4, payments with 1 (advance 5 / 2, offset 6 / 3).
    EXPECT_EQ(BillKinds::byCode(4)->settledKind, 4);
    EXPECT_EQ(BillKinds::byCode(8)->settledKind, 1);
}
