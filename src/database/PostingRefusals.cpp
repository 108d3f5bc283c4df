#include "PostingRefusals.h"

namespace PostingRefusals {

const RefusalTable &post()
{
    static const RefusalTable t(
        QStringLiteral("STORE_Tally"),
        {{PostNotProvided, QStringLiteral("%1的记帐功能尚未提供")},
         {PostNoBill, QStringLiteral("单据不存在")},
         {BooksNotStarted, QStringLiteral("帐套未启用，只能输入仓库库存初始化单据")},
         {BooksStarted, QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据")},
         {OtherPeriod, QStringLiteral("不是本会计期间的单据，不能记帐")},
         {EmptyBill, QStringLiteral("单据明细不能为空，不能记帐")},
         {NoClient, QStringLiteral("客户不能为空，不能记帐")},
         {NoVendor, QStringLiteral("供应商不能为空，不能记帐")},
         {NoCarrier, QStringLiteral("运输单位不能为空，不能记帐")},
         {NoPaymentSource, QStringLiteral("付款来源不能为空，不能记帐")},
         {NoReceiptSource, QStringLiteral("收款来源不能为空，不能记帐")},
         {NoReceiptTarget, QStringLiteral("收款去向不能为空，不能记帐")},
         {TransferAccountsEmpty, QStringLiteral("转出帐户和转入帐户都不能为空，不能记帐")},
         {TransferSameAccount, QStringLiteral("转出帐户和转入帐户不能相同，不能记帐")},
         {AmountNotPositive, QStringLiteral("金额必须大于零，不能记帐")},
         {CashWithoutAccount, QStringLiteral("现款单据没有选择收付款帐户，不能记帐")},
         {FreightWithoutCarrier, QStringLiteral("有运费但没有选择运输单位，不能记帐")},
         {GoodsWithoutStore, QStringLiteral("货品:%1的仓库不能为空！")},
         {TransferStoresEmpty, QStringLiteral("转出仓库和转入仓库不能为空，不能记帐")},
         {TransferSameStore, QStringLiteral("转出仓库和转入仓库不能相同，不能记帐")},
         {CountBothWays, QStringLiteral("货品:%1的盘点数量和重量一盈一亏，不能记帐")},
         {OrderLinesGone, QStringLiteral("订单%1的明细已经不存在，不能记帐")},
         {NoProductStore, QStringLiteral("成品仓库不能为空，不能记帐")},
         {NoMaterials, QStringLiteral("材料明细不能为空，请先生成材料表，不能记帐")},
         {ProductFiguresZero, QStringLiteral("成品的数量和重量不能都为零，不能记帐")},
         {MaterialKeysEmpty, QStringLiteral("钢材编码和领料仓库不能为空，不能记帐")},
         {MaterialFiguresZero, QStringLiteral("材料的数量和重量不能都为零，不能记帐")},
         {InvoiceMismatch, QStringLiteral("发票金额和发票明细项总金额不相等。")},
         {ReceiptMismatch, QStringLiteral("收款金额和收款明细项总金额不相等。")},
         {PaymentMismatch, QStringLiteral("付款金额和付款明细项总金额不相等。")},
         {WrongReceiptType, QStringLiteral("收款类型不正确，不能记帐")},
         {WrongPaymentType, QStringLiteral("付款类型不正确，不能记帐")},
         {AdvanceWaived, QStringLiteral("预收帐款和预付帐款不能有%1，不能记帐")},
         {AdvanceWithLines, QStringLiteral("预收帐款和预付帐款不冲销单据，明细金额应为空，不能记帐")},
         {LineWithoutBill, QStringLiteral("明细金额没有对应的单据，不能记帐")},
         {LineBillGone, QStringLiteral("单据%1已不存在、未记帐或不属于该%2，不能记帐")},
         {OppositeToOpen, QStringLiteral("单据%1的%2为%3，本次%4金额%5的方向与它相反，不能记帐")},
         {BeyondOpen, QStringLiteral("单据%1的%2只有%3，本次%4%5超过了%2，不能记帐")},
         {AdvanceShort, QStringLiteral("该%1的%2余额只有%3，本次冲销%4超过了余额，不能记帐")},
         {DateInvalid, QStringLiteral("单据日期%1不是有效的日期，不能记帐")},
         {DateBeforeStart, QStringLiteral("单据日期%1早于帐套启用期间%2，不能记帐")},
         {DateBeyondPeriods, QStringLiteral("单据日期%1晚于%2，超出可以记帐的期间，不能记帐")},
         {HeaderNegative, QStringLiteral("%1不能为负数，不能记帐")},
         {LineNegative, QStringLiteral("%1的%2不能为负数，不能记帐")},
         {LineFigureZero, QStringLiteral("%1的%2为零，不能记帐")},
         {LineFiguresZero, QStringLiteral("%1的%2都为零，不能记帐")},
         {PricedByWeightWithoutWeight, QStringLiteral("%1按重量计价，但重量为零，不能记帐。请填写重量，或把计价类别改为按数量")},
         {TotalNegative, QStringLiteral("%1合计不能为负数，不能记帐")},
         {KeyGone, QStringLiteral("%1【%2】不存在（可能已被其他用户删除），不能记帐")}});
    return t;
}

const RefusalTable &cancel()
{
    static const RefusalTable t(QStringLiteral("STORE_Tally_DEL"),
                                {{CancelNotProvided, QStringLiteral("%1的取消记帐功能尚未提供")},
                                 {CancelNoBill, QStringLiteral("单据不存在")},
                                 {SettledOrInvoiced, QStringLiteral("单据已经收付款或开票，不能取消记帐")},
                                 {DrawnByBatch, QStringLiteral("此单据的货品已被出库单按批次领用，不能取消记帐")},
                                 {OrderExecuted, QStringLiteral("此订单已经有执行记录，不能取消记帐")},
                                 {UsedByBill, QStringLiteral("单据已被%1%2%3，不能取消记帐")},
                                 {DrawnByBill, QStringLiteral("此单据的货品已被%1%2按批次领用，不能取消记帐")},
                                 {AdvanceUsed, QStringLiteral("此%1已被%2%3冲销，不能取消记帐")}});
    return t;
}

const RefusalTable &cutting()
{
    static const RefusalTable t(QStringLiteral("CREAT_QGD"),
                                {{NoCuttingBill, QStringLiteral("切割单不存在")},
                                 {CuttingPosted, QStringLiteral("此单据已经记账，不能生成")}});
    return t;
}

const RefusalTable &reopen()
{
    static const RefusalTable t(QStringLiteral("SM_DataToNextDel"),
                                {{PeriodChanged, QStringLiteral("当前会计期间已改变，请重新登录")},
                                 {AtStartPeriod, QStringLiteral("已经是启用期间，不能取消结帐")},
                                 {PostedInPeriod, QStringLiteral("本期已有记帐单据，不能取消结帐")}});
    return t;
}

const RefusalTable &deletion()
{
    static const RefusalTable t(QStringLiteral("SM_Data_DEL"),
                                {{NoEndPeriod, QStringLiteral("请选择截止会计期间")},
                                 {EndAtCurrentPeriod, QStringLiteral("不能删除当前会计期间的单据，请重新选择截止会计期间")},
                                 {NoDeleteOption, QStringLiteral("请选择删除选项")}});
    return t;
}

QList<const RefusalTable *> all()
{
    return {&post(), &cancel(), &cutting(), &reopen(), &deletion()};
}

} // namespace PostingRefusals
