// Every refusal of every procedure that refuses by code, in one table: the
// text the user reads, written out here as it stands (the tests that post,
// cancel and close read the same texts back from the calls).
#include "database/FinanceBooksRefusals.h"
#include "database/PostingRefusals.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

namespace P = PostingRefusals;
namespace F = FinanceBooksRefusals;

// The table is held as the function that returns it, so the static array is built without calling
// any of these functions and the first call comes inside the running test. A code has a meaning
// only together with its table: PostedInPeriod stands in both namespaces with different texts.
struct Case
{
    const RefusalTable &(*table)();
    int code;
    // Arguments in the order the text numbers them, empty when the text takes none.
    QStringList args;
    // The whole finished sentence in UTF-8, with the arguments already in place.
    const char *text;
};

// The arguments of a row have to fit the placeholders of its text, and one argument may land in
// two places. BeyondOpen takes five: with XS0001, 未收金额, 100.00, 收款 and 100.01 the second appears
// twice, once before 只有100.00 and once after 超过了. The expected text is typed in full rather than
// built from the table, so a changed word in the table shows up as a difference here.
const Case Cases[] = {
    {P::post, P::PostNotProvided, {"销售出库单"}, "销售出库单的记帐功能尚未提供"},
    {P::post, P::PostNoBill, {}, "单据不存在"},
    {P::post, P::BooksNotStarted, {}, "帐套未启用，只能输入仓库库存初始化单据"},
    {P::post, P::BooksStarted, {}, "帐套已经启用，不能再输入仓库库存初始化单据"},
    {P::post, P::OtherPeriod, {}, "不是本会计期间的单据，不能记帐"},
    {P::post, P::EmptyBill, {}, "单据明细不能为空，不能记帐"},
    {P::post, P::NoClient, {}, "客户不能为空，不能记帐"},
    {P::post, P::NoVendor, {}, "供应商不能为空，不能记帐"},
    {P::post, P::NoCarrier, {}, "运输单位不能为空，不能记帐"},
    {P::post, P::NoPaymentSource, {}, "付款来源不能为空，不能记帐"},
    {P::post, P::NoReceiptSource, {}, "收款来源不能为空，不能记帐"},
    {P::post, P::NoReceiptTarget, {}, "收款去向不能为空，不能记帐"},
    {P::post, P::TransferAccountsEmpty, {}, "转出帐户和转入帐户都不能为空，不能记帐"},
    {P::post, P::TransferSameAccount, {}, "转出帐户和转入帐户不能相同，不能记帐"},
    {P::post, P::AmountNotPositive, {}, "金额必须大于零，不能记帐"},
    {P::post, P::CashWithoutAccount, {}, "现款单据没有选择收付款帐户，不能记帐"},
    {P::post, P::FreightWithoutCarrier, {}, "有运费但没有选择运输单位，不能记帐"},
    {P::post, P::GoodsWithoutStore, {"螺纹钢"}, "货品:螺纹钢的仓库不能为空！"},
    {P::post, P::TransferStoresEmpty, {}, "转出仓库和转入仓库不能为空，不能记帐"},
    {P::post, P::TransferSameStore, {}, "转出仓库和转入仓库不能相同，不能记帐"},
    {P::post, P::CountBothWays, {"螺纹钢"}, "货品:螺纹钢的盘点数量和重量一盈一亏，不能记帐"},
    {P::post, P::OrderLinesGone, {"XD0001"}, "订单XD0001的明细已经不存在，不能记帐"},
    {P::post, P::NoProductStore, {}, "成品仓库不能为空，不能记帐"},
    {P::post, P::NoMaterials, {}, "材料明细不能为空，请先生成材料表，不能记帐"},
    {P::post, P::ProductFiguresZero, {}, "成品的数量和重量不能都为零，不能记帐"},
    {P::post, P::MaterialKeysEmpty, {}, "钢材编码和领料仓库不能为空，不能记帐"},
    {P::post, P::MaterialFiguresZero, {}, "材料的数量和重量不能都为零，不能记帐"},
    {P::post, P::InvoiceMismatch, {}, "发票金额和发票明细项总金额不相等。"},
    {P::post, P::ReceiptMismatch, {}, "收款金额和收款明细项总金额不相等。"},
    {P::post, P::PaymentMismatch, {}, "付款金额和付款明细项总金额不相等。"},
    {P::post, P::WrongReceiptType, {}, "收款类型不正确，不能记帐"},
    {P::post, P::WrongPaymentType, {}, "付款类型不正确，不能记帐"},
    {P::post, P::AdvanceWaived, {"免收金额"}, "预收帐款和预付帐款不能有免收金额，不能记帐"},
    {P::post, P::AdvanceWithLines, {}, "预收帐款和预付帐款不冲销单据，明细金额应为空，不能记帐"},
    {P::post, P::LineWithoutBill, {}, "明细金额没有对应的单据，不能记帐"},
    {P::post, P::LineBillGone, {"XS0001", "客户"}, "单据XS0001已不存在、未记帐或不属于该客户，不能记帐"},
    {P::post, P::OppositeToOpen, {"XS0001", "未收金额", "100.00", "收款", "-5.00"},
     "单据XS0001的未收金额为100.00，本次收款金额-5.00的方向与它相反，不能记帐"},
    {P::post, P::BeyondOpen, {"XS0001", "未收金额", "100.00", "收款", "100.01"},
     "单据XS0001的未收金额只有100.00，本次收款100.01超过了未收金额，不能记帐"},
    {P::post, P::AdvanceShort, {"客户", "预收帐款", "50.00", "60.00"},
     "该客户的预收帐款余额只有50.00，本次冲销60.00超过了余额，不能记帐"},
    {P::post, P::DateInvalid, {"2026-02-30"}, "单据日期2026-02-30不是有效的日期，不能记帐"},
    {P::post, P::DateBeforeStart, {"2025-12-31", "202601"}, "单据日期2025-12-31早于帐套启用期间202601，不能记帐"},
    {P::post, P::DateBeyondPeriods, {"2027-03-01", "2027-02-28"},
     "单据日期2027-03-01晚于2027-02-28，超出可以记帐的期间，不能记帐"},
    {P::post, P::HeaderNegative, {"运费"}, "运费不能为负数，不能记帐"},
    {P::post, P::LineNegative, {"货品:螺纹钢", "单价"}, "货品:螺纹钢的单价不能为负数，不能记帐"},
    {P::post, P::LineFigureZero, {"第2行明细", "金额"}, "第2行明细的金额为零，不能记帐"},
    {P::post, P::LineFiguresZero, {"货品:螺纹钢", "数量和重量"}, "货品:螺纹钢的数量和重量都为零，不能记帐"},
    {P::post, P::PricedByWeightWithoutWeight, {"货品:螺纹钢"},
     "货品:螺纹钢按重量计价，但重量为零，不能记帐。请填写重量，或把计价类别改为按数量"},
    {P::post, P::TotalNegative, {"重量"}, "重量合计不能为负数，不能记帐"},
    {P::post, P::KeyGone, {"仓库", "0009"}, "仓库【0009】不存在（可能已被其他用户删除），不能记帐"},

    {P::cancel, P::CancelNotProvided, {"销售出库单"}, "销售出库单的取消记帐功能尚未提供"},
    {P::cancel, P::CancelNoBill, {}, "单据不存在"},
    {P::cancel, P::SettledOrInvoiced, {}, "单据已经收付款或开票，不能取消记帐"},
    {P::cancel, P::DrawnByBatch, {}, "此单据的货品已被出库单按批次领用，不能取消记帐"},
    {P::cancel, P::OrderExecuted, {}, "此订单已经有执行记录，不能取消记帐"},
    {P::cancel, P::UsedByBill, {"销售收款单", "SK0001", "收款"}, "单据已被销售收款单SK0001收款，不能取消记帐"},
    {P::cancel, P::DrawnByBill, {"销售出库单", "XS0002"}, "此单据的货品已被销售出库单XS0002按批次领用，不能取消记帐"},
    {P::cancel, P::AdvanceUsed, {"预收帐款", "销售收款单", "SK0002"}, "此预收帐款已被销售收款单SK0002冲销，不能取消记帐"},

    {P::cutting, P::NoCuttingBill, {}, "切割单不存在"},
    {P::cutting, P::CuttingPosted, {}, "此单据已经记账，不能生成"},

    {P::reopen, P::PeriodChanged, {}, "当前会计期间已改变，请重新登录"},
    {P::reopen, P::AtStartPeriod, {}, "已经是启用期间，不能取消结帐"},
    {P::reopen, P::PostedInPeriod, {}, "本期已有记帐单据，不能取消结帐"},

    {P::deletion, P::NoEndPeriod, {}, "请选择截止会计期间"},
    {P::deletion, P::EndAtCurrentPeriod, {}, "不能删除当前会计期间的单据，请重新选择截止会计期间"},
    {P::deletion, P::NoDeleteOption, {}, "请选择删除选项"},

    {F::start, F::AlreadyStarted, {}, "财务帐套已经启用"},
    {F::start, F::BadStartPeriod, {"2016"}, "启用财务帐套的会计期间2016有错误"},
    {F::start, F::OpeningUnbalanced, {}, "期初余额试算不平衡，不能启用财务帐套！"},
    {F::start, F::EarlierVouchers, {"201603"}, "已有早于201603的凭证，不能在此会计期间启用财务帐套！"},
    {F::unstart, F::PostedVouchers, {}, "已经有凭证登帐，不能反启用帐套！"},
    {F::post, F::PostNotStarted, {}, "财务帐套未启用，不能登帐！"},
    {F::post, F::LineOffDetailAccount, {"记-1"}, "凭证记-1有非明细科目的分录，不能登帐！"},
    {F::post, F::VoucherUnbalanced, {"记-2"}, "凭证记-2借贷不平衡，不能登帐！"},
    {F::carry, F::CarryNotStarted, {}, "财务帐套未启用，不能进行结转损益"},
    {F::carry, F::NoDirection, {}, "请选择损益科目结转方向"},
    {F::carry, F::UnpostedVouchers, {}, "本会计期间有未登帐的凭证，不能进行结转损益！"},
    {F::carry, F::ProfitNotDetail, {"4103"}, "本年利润科目4103不是明细科目，不能结转损益！"},
    {F::carry, F::NothingToCarry, {}, "本期损益类科目没有余额，不需要结转！"},
    {F::carry, F::NoVoucherWord, {}, "没有凭证字，不能生成结转凭证！"},
    {F::carry, F::NoNumber, {"CW_PingZhengM"}, "没有正常取得CW_PingZhengM的编号"},
    {F::close, F::BadPeriod, {"2016"}, "当前会计期间2016有错误"},
    {F::reopen, F::ReopenNotStarted, {}, "财务帐套未启用，不能反结账！"},
    {F::reopen, F::PostedInPeriod, {}, "本会计期间有登帐的凭证，不能进行反结账！"},
    {F::reopen, F::StartPeriodReached, {}, "当前会计期间是启用财务帐套的会计期间，不能反结账！"},
};

} // namespace

// Each case reads its text by code; each table's every code has a case, so
// a refusal added or reworded without this table fails here.
TEST(Refusals, EveryProceduresTableHoldsItsTextsByCode)
{
    // Keyed by the address of the table, which works as long as each accessor returns the same
    // object on each call and P::all() lists those same objects. A copy would have another
    // address, and its codes would be reported as lacking a case.
    QHash<const RefusalTable *, QSet<int>> covered;
    for (const Case &c : Cases) {
        const RefusalTable &table = c.table();
        // Names the procedure and the code in the failures of this iteration; without it a failed
        // comparison would not say which row of the array it came from.
        SCOPED_TRACE(table.procedure().toStdString() + " " + std::to_string(c.code));
        // A non-fatal check, so one wrong text does not hide the rows after it.
        EXPECT_EQ(table.text(c.code, c.args), QString::fromUtf8(c.text));
        // Recorded whether or not the text matched, so a reworded refusal is reported once as a
        // wrong text and not a second time as a missing case.
        covered[&table].insert(c.code);
    }
    // The posting tables come from P::all(), while the finance tables are named one by one below.
    // A new finance table has to be added to that list, or its codes are not checked for a case. A
    // table with no row in Cases yields an empty set here, so each refusal it holds fails by its
    // code.
    QList<const RefusalTable *> tables = P::all();
    tables << &F::start() << &F::unstart() << &F::post() << &F::carry() << &F::close() << &F::reopen();
    for (const RefusalTable *table : tables)
        for (const Refusal &r : table->refusals())
            EXPECT_TRUE(covered.value(table).contains(r.code))
                << table->procedure().toStdString() << " refusal " << r.code << " has no case";
}

// A refusal raised is the SqlError the caller shows; its arguments go in
// once, so a code or a name holding "%1" stays as written; a code the
// table does not hold is a fault of the program, not a refusal.
TEST(Refusals, RaisedAsTheCallersErrorWithTheArgumentsAsWritten)
{
    // raise() must leave by an exception: coming back normally is recorded as a failure, and an
    // exception that is not an SqlError passes this handler and fails the test.
    try {
        P::cutting().raise(P::CuttingPosted);
        ADD_FAILURE() << "not raised";
    } catch (const SqlError &e) {
        // The message is compared as a whole, so a prefix or a code added to what the user reads
        // would fail.
        EXPECT_EQ(e.message(), QStringLiteral("此单据已经记账，不能生成"));
    }
    // The first argument holds "%2" and the last one is "%1". Filling the placeholders one after
    // another would search text already inserted and turn A%2B into A未付金额B; the expected sentence
    // keeps both as they were given, while the real second argument still appears twice.
    EXPECT_EQ(P::post().text(P::BeyondOpen, {QStringLiteral("A%2B"), QStringLiteral("未付金额"), QStringLiteral("1.00"),
                                             QStringLiteral("付款"), QStringLiteral("%1")}),
              QStringLiteral("单据A%2B的未付金额只有1.00，本次付款%1超过了未付金额，不能记帐"));
    EXPECT_THROW(P::post().text(999), DatabaseError);
    // Two refusals under code 1 are rejected while the table is being built, before any lookup,
    // since text(1) could not tell "a" from "b".
    EXPECT_THROW(RefusalTable(QStringLiteral("X"), {{1, QStringLiteral("a")}, {1, QStringLiteral("b")}}), DatabaseError);
}
