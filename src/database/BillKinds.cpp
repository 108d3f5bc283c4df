#include "BillKinds.h"

namespace {

// Codes above this one are lists and books rather than stock bills.
constexpr int LastStockBillCode = 500;

QList<BillKind> catalogue()
{
    auto kind = [](int code, const char *listName, const char *name, const char *master, const char *detail) {
        BillKind k;
        k.code = code;
        k.listCode = code;
        k.listName = QString::fromUtf8(listName);
        k.name = QString::fromUtf8(name);
        k.master = QLatin1String(master);
        k.detail = QLatin1String(detail);
        k.posted = true;
        return k;
    };
    QList<BillKind> kinds;
    auto add = [&kinds](BillKind k, auto &&...rest) -> BillKind & {
        (rest(k), ...);
        kinds.append(k);
        return kinds.last();
    };
    auto form = [](const char *name) { return [name](BillKind &k) { k.form = QLatin1String(name); }; };
    auto prefix = [](const char *p) { return [p](BillKind &k) { k.prefix = QLatin1String(p); }; };
    auto inOut = [](int d) { return [d](BillKind &k) { k.inOut = d; }; };
    auto stockLedger = [](BillKind &k) { k.stockLedger = true; };
    auto relatedBills = [](BillKind &k) { k.linesAreBills = true; };
    auto noLinesNeeded = [](BillKind &k) { k.mayHaveNoLines = true; };
    auto noStockQuestion = [](BillKind &k) { k.stockQuestion = false; };
    auto numberKept = [](BillKind &k) { k.recheckNumber = false; };
    auto advance = [](int settlement) { return [settlement](BillKind &k) { k.advanceSettlement = settlement; }; };
    using Side = BillKind::Side;
    using Relation = BillKind::Relation;
    auto party = [](Side side, const char *column, const char *flag) {
        return [=](BillKind &k) {
            k.side = side;
            k.partyColumn = QLatin1String(column);
            k.partyFlagColumn = QLatin1String(flag);
        };
    };
    auto credit = [](BillKind &k) { k.credit = true; };
    auto drawsOnBatches = [](BillKind &k) { k.drawsOnBatches = true; };
    // Money bills settle the partner's bills (and its opening balance);
    // invoice registrations invoice them.
    // Keys and figures.
    auto key = [](const char *column, const char *table, int level = BillKind::Master) {
        return [=](BillKind &k) { k.keys.append({QLatin1String(column), QLatin1String(table), level}); };
    };
    auto figure = [](const char *column, const char *caption, int level = BillKind::Master) {
        return [=](BillKind &k) { k.figures.append({QLatin1String(column), QString::fromUtf8(caption), level}); };
    };
    // Goods lines: the item and its store exist, quantity and weight not
    // below zero; `emptyDropped`: a line of neither is dropped. A line
    // whose store is the header's keeps a placeholder there (`ownStore`).
    auto goodsLines = [](int level = BillKind::Lines, bool emptyDropped = true, bool ownStore = true) {
        return [=](BillKind &k) {
            k.keys.append({QStringLiteral("GOODSID"), QStringLiteral("GOODS"), level});
            if (ownStore)
                k.keys.append({QStringLiteral("STOREID"), QStringLiteral("STORE"), level});
            k.figures.append({QStringLiteral("UNITQTY"), QStringLiteral("数量"), level});
            k.figures.append({QStringLiteral("QUANTITY"), QStringLiteral("重量"), level});
            k.lineQuantities = {QStringLiteral("UNITQTY"), QStringLiteral("QUANTITY")};
            if (emptyDropped)
                k.emptyLineLevels |= 1 << level;
        };
    };
    auto priced = [](BillKind &k) {
        k.figures.append({QStringLiteral("UNITPRICE"), QStringLiteral("单价"), BillKind::Lines});
        k.pricedLines = true;
    };
    // Expense and income lines: an amount per type; one may take back part
    // of another, their sum is not below zero.
    auto moneyLines = [](BillKind &k) {
        k.figures.append({QStringLiteral("QUANTITY"), QStringLiteral("金额"), BillKind::Lines, true});
        k.lineQuantities = {QStringLiteral("QUANTITY")};
        k.emptyLineLevels = 1 << BillKind::Lines;
    };
    auto staff = [](BillKind &k) {
        k.keys.append({QStringLiteral("BUMENID"), QStringLiteral("BUMEN"), BillKind::Master});
        k.keys.append({QStringLiteral("EMPID"), QStringLiteral("EMPLOY"), BillKind::Master});
    };
    auto settles = [](Relation relation, QList<int> kinds, int opening, int offset) {
        return [=](BillKind &k) {
            k.relation = relation;
            k.relatedKinds = kinds;
            k.openingLine = opening;
            k.offsetSettlement = offset;
        };
    };

    // The opening stock, like a count, may say a pile holds nothing.
    add(kind(-1, "库存初始", "库存初始化", "STORECSHM", "STORECSHD"), prefix("CS"), inOut(1), stockLedger,
        goodsLines(BillKind::Lines, false),
        priced, [](BillKind &k) { k.datedInPeriod = false; });
    add(kind(1, "采购入库", "采购入库", "STORECGRKM", "STORECGRKD"), form("FormStoreDouble"), prefix("RK"), inOut(1),
        stockLedger, party(Side::Purchase, "VENDORID", "VendorFlag"), goodsLines(), priced, staff, key("BANKID", "BANK"),
        key("ChaCheSID", "YunShuDW"), key("PanYunSID", "YunShuDW"));
    add(kind(2, "销售出库", "销售出库", "STOREXSCKM", "STOREXSCKD"), form("FormXSCKBILL"), prefix("XK"), inOut(-1),
        stockLedger, party(Side::Sales, "CLIENTID", "ClientFlag"), drawsOnBatches, goodsLines(), priced, staff,
        key("BANKID", "BANK"), key("ChaCheSID", "YunShuDW"), key("PanYunSID", "YunShuDW"));
    add(kind(3, "其他收入", "其他收入", "STOREQTSRM", "STOREQTSRD"), form("FormStoreDouble2005"), prefix("QS"), inOut(1),
        noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BUMEN"), key("STOREID", "INTYPE", BillKind::Lines),
        moneyLines);
    add(kind(4, "销售收款", "销售收款", "STOREXSSKM", "STOREXSSKD"), form("FormXSSKBILL"), prefix("SK"), relatedBills,
        advance(5), numberKept, party(Side::Sales, "VENDOR_CLIENT_ID", "ClientFlag"),
        settles(Relation::Settles, {2, 12}, -3, 6), staff, key("bankid", "BANK"), figure("AMT", "收款金额"));
    add(kind(5, "转仓单", "转仓单", "STORECKDBM", "STORECKDBD"), form("FormCKDBBILL"), prefix("DB"), inOut(-1),
        stockLedger, [](BillKind &k) { k.storeInHeader = true; }, goodsLines(BillKind::Lines, true, false),
        key("CLIENTID", "STORE"), key("VENDORID", "STORE"), staff);
    add(kind(6, "仓库盘点", "仓库盘点单", "STORECKPDM", "STORECKPDD"), form("FormCKPDBILL"), prefix("PD"), inOut(-1),
        stockLedger, noStockQuestion, goodsLines(BillKind::Lines, false), staff);
    add(kind(7, "采购退货", "采购退货", "STORECGTHM", "STORECGTHD"), form("FormCGTHBILL"), prefix("CT"), inOut(-1),
        stockLedger, party(Side::Purchase, "VENDORID", ""), credit, goodsLines(), priced, staff, key("BANKID", "BANK"));
    add(kind(8, "采购付款", "采购付款", "STORECGFKM", "STORECGFKD"), form("FormCGFKBILL"), prefix("FK"), relatedBills,
        advance(2), numberKept, party(Side::Purchase, "VENDOR_CLIENT_ID", "VendorFlag"),
        settles(Relation::Settles, {1, 7}, -2, 3), staff, key("bankid", "BANK"), figure("AMT", "付款金额"));
    add(kind(9, "其它入库", "入库单", "STOREQTRKM", "STOREQTRKD"), form("FormQTRKBILL"), prefix("QR"), inOut(1),
        stockLedger, goodsLines(), priced, staff);
    add(kind(10, "其它出库", "出库单", "STOREQTCKM", "STOREQTCKD"), form("FormQTCKBILL"), prefix("QC"), inOut(-1),
        stockLedger, drawsOnBatches, goodsLines(), priced, staff);
    add(kind(11, "银行存取款", "银行存取款单", "STOREMOVEM", ""), form("FormMOVEBILL"), prefix("MV"), inOut(-1),
        noLinesNeeded, noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BANK"));
    add(kind(12, "销售退货", "销售退货", "STOREXSTHM", "STOREXSTHD"), form("FormXSTHBILL"), prefix("XT"), inOut(1),
        noStockQuestion, stockLedger, party(Side::Sales, "CLIENTID", ""), credit, goodsLines(), priced, staff,
        key("BANKID", "BANK"));
    add(kind(13, "费用开支", "费用开支", "STOREFYKZM", "STOREFYKZD"), form("FormStoreFYKZBILL"), prefix("FY"), inOut(1),
        noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BUMEN"), key("STOREID", "OUTTYPE", BillKind::Lines),
        moneyLines);
    add(kind(16, "", "运费付款单", "STOREYunFeiFKM", ""), form("FormYunFeiFKBILL"), prefix("YF"), inOut(-1), noLinesNeeded,
        noStockQuestion, numberKept, key("VENDORID", "YunShuDW"), key("BANKID", "BANK"), figure("DISCAMT", "付款金额"));
    add(kind(21, "", "采购发票登记", "STORECGFPM", "STORECGFPD"), prefix("CF"), relatedBills, numberKept,
        party(Side::Purchase, "VENDOR_CLIENT_ID", ""), settles(Relation::Invoices, {1}, 0, 0), staff,
        figure("AMT", "发票金额"));
    add(kind(22, "", "销售发票登记", "STOREXSFPM", "STOREXSFPD"), prefix("XF"), relatedBills, numberKept,
        party(Side::Sales, "VENDOR_CLIENT_ID", ""), settles(Relation::Invoices, {2}, 0, 0), staff,
        figure("AMT", "发票金额"));
    add(kind(102, "销售订单", "销售订单", "STOREXSDDM", "STOREXSDDD"), form("FormXSDDBILL"), prefix("XD"), inOut(-1),
        [](BillKind &k) { k.listCode = 702; }, [](BillKind &k) { k.periodBill = false; });
    // Opened from its own menu only.
    add(kind(103, "采购订单", "采购订单", "STORECGDDM", "STORECGDDD"), prefix("CD"), inOut(1),
        [](BillKind &k) { k.listCode = 701; }, [](BillKind &k) { k.periodBill = false; });
    add(kind(201, "", "加工单", "STOREJGDM", "STOREJGDD"), form("FormJGDBILL"), prefix("JG"), inOut(1), stockLedger,
        party(Side::Sales, "CLIENTID", "ClientFlag"), goodsLines(), priced, staff, figure("INVOICEAMT", "加工费"));
    // The cutting bills book their materials out and their pieces in.
    add(kind(202, "", "切割单", "STOREQGDM", "STOREQGDD"), form("FormQGDBILL"), prefix("QG"), inOut(1), stockLedger,
        [](BillKind &k) { k.subDetail = QStringLiteral("STOREQGDS"); }, noStockQuestion, numberKept,
        [](BillKind &k) { k.linesNeedStore = false; }, party(Side::Sales, "CLIENTID", "ClientFlag"),
        goodsLines(BillKind::Lines, false), goodsLines(BillKind::SubLines), key("VENDORID", "STORE"), staff,
        figure("INVOICEAMT", "加工费"));
    add(kind(203, "", "A型切割单", "STOREQGADM", "STOREQGADD"), form("FormQGADBILL"), prefix("QA"), inOut(1), stockLedger,
        goodsLines(BillKind::Lines, false), key("GOODSID", "GOODS"), key("StoreID", "STORE"), figure("SumQTY", "材料数量"),
        figure("INVOICEAMT", "材料重量"), figure("DISCAMT", "加工费"), staff);
    // Named in the lists; their bills are not kept yet.
    for (const auto &[code, name] : {std::pair{205, "产品进仓"}, std::pair{213, "估价入库"}, std::pair{215, "领料单"},
                                     std::pair{216, "退料单"}, std::pair{217, "报损单"}}) {
        BillKind &k = add(kind(code, name, name, "", ""));
        k.posted = false;
    }
    add(kind(888, "", "会计凭证", "CW_PingZhengM", "CW_PingZhengD"), form("FormCWPingZBILL"), [](BillKind &k) {
        k.posted = false;       // the finance books post it
        k.linesNeedStore = false;
        k.recheckNumber = false;
    });
    return kinds;
}

} // namespace

namespace BillKinds {

const QList<BillKind> &all()
{
    static const QList<BillKind> kinds = catalogue();
    return kinds;
}

const BillKind *byCode(int code)
{
    for (const BillKind &k : all())
        if (k.code == code)
            return &k;
    return nullptr;
}

const BillKind *byListCode(int code)
{
    for (const BillKind &k : all())
        if (k.listCode == code)
            return &k;
    return nullptr;
}

const BillKind *byMaster(const QString &table)
{
    const QString name = table.trimmed();
    if (name.isEmpty())
        return nullptr;
    for (const BillKind &k : all())
        if (k.master.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const BillKind *byForm(const QString &formName)
{
    for (const BillKind &k : all())
        if (!k.form.isEmpty() && k.form.compare(formName, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

bool linesAreBills(int code)
{
    const BillKind *k = byCode(code);
    return k && k->linesAreBills;
}

bool mayHaveNoLines(int code, int settlementKind)
{
    const BillKind *k = byCode(code);
    return k && (k->mayHaveNoLines || (k->advanceSettlement != 0 && k->advanceSettlement == settlementKind));
}

bool linesNeedStore(int code)
{
    const BillKind *k = byCode(code);
    return k ? k->linesNeedStore : code <= LastStockBillCode;
}

QString partnerTable(BillKind::Side side, int partyFlag)
{
    if (side == BillKind::Side::None)
        return {};
    const bool sales = (side == BillKind::Side::Sales) != (partyFlag == 1);
    return sales ? QStringLiteral("CLIENT") : QStringLiteral("VENDOR");
}

} // namespace BillKinds
