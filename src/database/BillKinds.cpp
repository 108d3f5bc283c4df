/*
 * Builds the catalogue of bill kinds once, on first use, and answers lookups in it by code, list
 * code, master table, form, posting rule or side. catalogue() starts each row with kind() and lets
 * small modifier lambdas fill in the rest; rows() copies the result into a deque shared by the
 * whole program. AddedKind appends a row at run time and takes it away again. The lookups scan
 * from the front, so the first match wins. Those that must find a kind of a posting rule end the
 * program through qFatal when none fits, the others return null or an empty result.
 */
#include "BillKinds.h"

#include <QStringList>

namespace {

// Codes above this one are lists and books rather than stock bills.
constexpr int LastStockBillCode = 500;

QList<BillKind> catalogue()
{
    // The list code starts out equal to the code; the two order kinds overwrite it later. Rows
    // start as posted, against the default of BillKind, so a kind that is not booked has to clear
    // the flag itself.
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
    // Runs the modifiers on its own copy from left to right, so a later one overrides an earlier
    // one that sets the same field. The reference returned points into the list and holds only
    // until the next add(), which may move the rows.
    auto add = [&kinds](BillKind k, auto &&...rest) -> BillKind & {
        (rest(k), ...);
        kinds.append(k);
        return kinds.last();
    };
    // A modifier that takes an argument returns a second lambda for add() to run later. It
    // captures by value, because the parameter of the outer lambda is gone by then.
    auto form = [](const char *name) { return [name](BillKind &k) { k.form = QLatin1String(name); }; };
    auto prefix = [](const char *p) { return [p](BillKind &k) { k.prefix = QLatin1String(p); }; };
    auto inOut = [](int d) { return [d](BillKind &k) { k.inOut = d; }; };
    auto stockLedger = [](BillKind &k) { k.stockLedger = true; };
    auto relatedBills = [](BillKind &k) { k.linesAreBills = true; };
    auto noLinesNeeded = [](BillKind &k) { k.mayHaveNoLines = true; };
    auto noStockQuestion = [](BillKind &k) { k.stockQuestion = false; };
    auto numberKept = [](BillKind &k) { k.recheckNumber = false; };
    // Names the one SFKTYPE under which the bill may be saved without lines. With advance(5) on
    // kind 4, mayHaveNoLines(4, 5) is true and mayHaveNoLines(4, 4) is false.
    auto advance = [](int settlement) { return [settlement](BillKind &k) { k.advanceSettlement = settlement; }; };
    using Posting = BillKind::Posting;
    auto posting = [](Posting rule) { return [rule](BillKind &k) { k.posting = rule; }; };
    // Opened from its own menu only, not from the lists.
    auto notDispatched = [](BillKind &k) { k.dispatched = false; };
    // The period deletion takes the bills of the first fourteen kinds.
    auto cutOff = [](BillKind &k) { k.cutOff = BillKind::CutOff::WithBills; };
    auto freightList = [](const char *name) { return [name](BillKind &k) { k.freightListName = QString::fromUtf8(name); }; };
    using Side = BillKind::Side;
    using Relation = BillKind::Relation;
    // An empty flag name means the kind has no column that switches the partner to the other
    // side's table, as with the two returns. The partner column is kept apart from the keys, so it
    // must not be added with key() as well.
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
    // Leaves `summed` at false, so each value is judged by itself; moneyLines is the one that sets
    // it.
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
            // Assigned rather than appended, so a kind that calls goodsLines for two levels still
            // names each column once.
            k.lineQuantities = {QStringLiteral("UNITQTY"), QStringLiteral("QUANTITY")};
            // Adds the bit of this level and keeps those of earlier calls. Lines gives 1 << 1 = 2
            // and SubLines 1 << 2 = 4; kind 202 calls this for both levels but drops empty lines
            // only on the second, so it ends with 4.
            if (emptyDropped)
                k.emptyLineLevels |= 1 << level;
        };
    };
    // Always describes the Lines level. The opening stock is priced but keeps its empty lines, so
    // its emptyLineLevels stays 0 and the rule about weightless lines priced per tonne has no
    // level to work on.
    auto priced = [](BillKind &k) {
        k.figures.append({QStringLiteral("UNITPRICE"), QStringLiteral("单价"), BillKind::Lines});
        k.pricedLines = true;
    };
    // Expense and income lines: an amount per type; one may take back part
    // of another, their sum is not below zero.
    auto moneyLines = [](BillKind &k) {
        // The last value sets `summed`: lines of 100 and -30 are judged by their sum of 70, not by
        // the -30.
        k.figures.append({QStringLiteral("QUANTITY"), QStringLiteral("金额"), BillKind::Lines, true});
        k.lineQuantities = {QStringLiteral("QUANTITY")};
        k.emptyLineLevels = 1 << BillKind::Lines;
    };
    // Only for kinds whose BUMENID really names a BUMEN row and that have an EMPID too. Kinds 3
    // and 13 add the BUMENID key alone, and in kind 11 that column names a BANK row.
    auto staff = [](BillKind &k) {
        k.keys.append({QStringLiteral("BUMENID"), QStringLiteral("BUMEN"), BillKind::Master});
        k.keys.append({QStringLiteral("EMPID"), QStringLiteral("EMPLOY"), BillKind::Master});
    };
    // Sets the posting rule too, so a row that uses it needs no posting(). The parameter `kinds`
    // hides the list being built and is what the inner lambda copies. Zeros for the last three
    // mean no opening line and no SFKTYPE, as with the invoice registrations.
    auto settles = [](Relation relation, QList<int> kinds, int opening, int settled, int offset) {
        return [=](BillKind &k) {
            k.posting = BillKind::Posting::Settlement;
            k.relation = relation;
            k.relatedKinds = kinds;
            k.openingLine = opening;
            k.settledKind = settled;
            k.offsetSettlement = offset;
        };
    };

    // The opening stock, like a count, may say a pile holds nothing.
    add(kind(-1, "库存初始", "库存初始化", "STORECSHM", "STORECSHD"), form("FormCSHBILL"), notDispatched, prefix("CS"), inOut(1),
        stockLedger, posting(Posting::Opening), cutOff,
        goodsLines(BillKind::Lines, false),
        priced, [](BillKind &k) { k.datedInPeriod = false; });
    // ChaCheSID and PanYunSID are two separate keys into the same table, so each is checked on its
    // own.
    add(kind(1, "采购入库", "采购入库", "STORECGRKM", "STORECGRKD"), form("FormStoreDouble"), prefix("RK"), inOut(1),
        stockLedger, posting(Posting::Trade), freightList("采购入库单"), cutOff, party(Side::Purchase, "VENDORID", "VendorFlag"), goodsLines(), priced, staff, key("BANKID", "BANK"),
        key("ChaCheSID", "YunShuDW"), key("PanYunSID", "YunShuDW"));
    add(kind(2, "销售出库", "销售出库", "STOREXSCKM", "STOREXSCKD"), form("FormXSCKBILL"), prefix("XK"), inOut(-1),
        stockLedger, posting(Posting::Trade), freightList("销售出库单"), cutOff, party(Side::Sales, "CLIENTID", "ClientFlag"), drawsOnBatches, goodsLines(), priced, staff,
        key("BANKID", "BANK"), key("ChaCheSID", "YunShuDW"), key("PanYunSID", "YunShuDW"));
    // Has a direction but no stockLedger, as its lines are amounts and not goods. STOREID on the
    // lines names an income type from INTYPE here, and QUANTITY holds the money.
    add(kind(3, "其他收入", "其他收入", "STOREQTSRM", "STOREQTSRD"), form("FormStoreDouble2005"), prefix("QS"), inOut(1),
        posting(Posting::MoneyLines), [](BillKind &k) { k.cashDirection = 1; }, cutOff, noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BUMEN"), key("STOREID", "INTYPE", BillKind::Lines),
        moneyLines);
    // The lines may name sales deliveries (2) and sales returns (12), or the opening balance as
    // -3. SFKTYPE 4 settles bills with money, 5 is an advance and 6 sets an advance against bills.
    add(kind(4, "销售收款", "销售收款", "STOREXSSKM", "STOREXSSKD"), form("FormXSSKBILL"), prefix("SK"), relatedBills,
        advance(5), numberKept, party(Side::Sales, "VENDOR_CLIENT_ID", "ClientFlag"),
        settles(Relation::Settles, {2, 12}, -3, 4, 6), cutOff, staff, key("bankid", "BANK"), figure("AMT", "收款金额"));
    // CLIENTID and VENDORID both name stores here. The issuing store is in the header, so
    // goodsLines is told not to check a STOREID on the lines, where only a placeholder stands.
    add(kind(5, "转仓单", "转仓单", "STORECKDBM", "STORECKDBD"), form("FormCKDBBILL"), prefix("DB"), inOut(-1),
        stockLedger, posting(Posting::Transfer), cutOff, [](BillKind &k) { k.storeInHeader = true; }, goodsLines(BillKind::Lines, true, false),
        key("CLIENTID", "STORE"), key("VENDORID", "STORE"), staff);
    // Empty lines are kept because a count of zero is a result. Dropping them would lose the
    // finding that a pile is gone.
    add(kind(6, "仓库盘点", "仓库盘点单", "STORECKPDM", "STORECKPDD"), form("FormCKPDBILL"), prefix("PD"), inOut(-1),
        stockLedger, posting(Posting::Count), cutOff, noStockQuestion, goodsLines(BillKind::Lines, false), staff);
    add(kind(7, "采购退货", "采购退货", "STORECGTHM", "STORECGTHD"), form("FormCGTHBILL"), prefix("CT"), inOut(-1),
        stockLedger, posting(Posting::Return), cutOff, party(Side::Purchase, "VENDORID", ""), credit, goodsLines(), priced, staff, key("BANKID", "BANK"));
    // Mirrors the sales receipt with its own numbers: lines name purchase receipts (1) and
    // purchase returns (7), the opening balance is -2, and SFKTYPE 1 settles, 2 is the advance and
    // 3 the offset.
    add(kind(8, "采购付款", "采购付款", "STORECGFKM", "STORECGFKD"), form("FormCGFKBILL"), prefix("FK"), relatedBills,
        advance(2), numberKept, party(Side::Purchase, "VENDOR_CLIENT_ID", "VendorFlag"),
        settles(Relation::Settles, {1, 7}, -2, 1, 3), cutOff, staff, key("bankid", "BANK"), figure("AMT", "付款金额"));
    add(kind(9, "其它入库", "入库单", "STOREQTRKM", "STOREQTRKD"), form("FormQTRKBILL"), prefix("QR"), inOut(1),
        stockLedger, posting(Posting::OtherIn), cutOff, goodsLines(), priced, staff);
    add(kind(10, "其它出库", "出库单", "STOREQTCKM", "STOREQTCKD"), form("FormQTCKBILL"), prefix("QC"), inOut(-1),
        stockLedger, posting(Posting::OtherOut), cutOff, drawsOnBatches, goodsLines(), priced, staff);
    // Has no detail table, so it must be allowed to save without lines. Both VENDORID and BUMENID
    // are checked against BANK, being the two accounts of the transfer.
    add(kind(11, "银行存取款", "银行存取款单", "STOREMOVEM", ""), form("FormMOVEBILL"), prefix("MV"), inOut(-1),
        posting(Posting::CashTransfer), cutOff, noLinesNeeded, noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BANK"));
    // Brings goods back in, hence direction 1 on a sales bill, and counts as a credit to the
    // client.
    add(kind(12, "销售退货", "销售退货", "STOREXSTHM", "STOREXSTHD"), form("FormXSTHBILL"), prefix("XT"), inOut(1),
        noStockQuestion, stockLedger, posting(Posting::Return), cutOff, party(Side::Sales, "CLIENTID", ""), credit, goodsLines(), priced, staff,
        key("BANKID", "BANK"));
    // Its inOut is 1 just as for other income; what tells the two apart is cashDirection, -1 here
    // for money paid out. STOREID on the lines names a row of OUTTYPE.
    add(kind(13, "费用开支", "费用开支", "STOREFYKZM", "STOREFYKZD"), form("FormStoreFYKZBILL"), prefix("FY"), inOut(1),
        posting(Posting::MoneyLines), [](BillKind &k) { k.cashDirection = -1; }, cutOff, noStockQuestion, numberKept, key("VENDORID", "BANK"), key("BUMENID", "BUMEN"), key("STOREID", "OUTTYPE", BillKind::Lines),
        moneyLines);
    // Without cutOff it keeps the default, so the deletion up to a period leaves these bills
    // alone.
    add(kind(16, "", "运费付款单", "STOREYunFeiFKM", ""), form("FormYunFeiFKBILL"), prefix("YF"), inOut(-1),
        posting(Posting::FreightPayment), noLinesNeeded,
        noStockQuestion, numberKept, key("VENDORID", "YunShuDW"), key("BANKID", "BANK"), figure("DISCAMT", "付款金额"));
    // Shares the Settlement rule with the payment of the same side, so a search by rule and side
    // alone finds kind 8 first. relating() with Relation::Invoices is the way to this row. Only
    // purchase receipts can be named on its lines.
    add(kind(21, "", "采购发票登记", "STORECGFPM", "STORECGFPD"), form("FormCGFPBILL"), notDispatched, prefix("CF"), relatedBills, numberKept,
        party(Side::Purchase, "VENDOR_CLIENT_ID", ""), settles(Relation::Invoices, {1}, 0, 0, 0), staff,
        figure("AMT", "发票金额"));
    add(kind(22, "", "销售发票登记", "STOREXSFPM", "STOREXSFPD"), form("FormXSFPBILL"), notDispatched, prefix("XF"), relatedBills, numberKept,
        party(Side::Sales, "VENDOR_CLIENT_ID", ""), settles(Relation::Invoices, {2}, 0, 0, 0), staff,
        figure("AMT", "发票金额"));
    // Lists know it as 702, so byListCode(702) finds it and byListCode(102) does not. It sets a
    // side without a partner column, which is enough for the lookup by posting rule and side.
    add(kind(102, "销售订单", "销售订单", "STOREXSDDM", "STOREXSDDD"), form("FormXSDDBILL"), prefix("XD"), inOut(-1),
        posting(Posting::Order), [](BillKind &k) { k.side = BillKind::Side::Sales; },
        [](BillKind &k) { k.listCode = 702; }, [](BillKind &k) { k.periodBill = false; });
    add(kind(103, "采购订单", "采购订单", "STORECGDDM", "STORECGDDD"), form("FormCGDDBILL"), notDispatched, prefix("CD"),
        inOut(1), posting(Posting::Order), [](BillKind &k) { k.side = BillKind::Side::Purchase; },
        [](BillKind &k) { k.listCode = 701; }, [](BillKind &k) { k.periodBill = false; });
    add(kind(201, "", "加工单", "STOREJGDM", "STOREJGDD"), form("FormJGDBILL"), prefix("JG"), inOut(1), stockLedger,
        posting(Posting::Processing),
        party(Side::Sales, "CLIENTID", "ClientFlag"), goodsLines(), priced, staff, figure("INVOICEAMT", "加工费"));
    // The cutting bills book their materials out and their pieces in.
    auto fixedCost = [](BillKind &k) { k.fixedCost = true; };
    // Three levels deep: lines for the material and sub-lines in STOREQGDS for the pieces. The
    // goods rules are given for each level, and only empty pieces are dropped.
    add(kind(202, "", "切割单", "STOREQGDM", "STOREQGDD"), form("FormQGDBILL"), prefix("QG"), inOut(1), stockLedger,
        posting(Posting::Cutting), fixedCost,
        [](BillKind &k) { k.subDetail = QStringLiteral("STOREQGDS"); }, noStockQuestion, numberKept,
        [](BillKind &k) { k.linesNeedStore = false; }, party(Side::Sales, "CLIENTID", "ClientFlag"),
        goodsLines(BillKind::Lines, false), goodsLines(BillKind::SubLines), key("VENDORID", "STORE"), staff,
        figure("INVOICEAMT", "加工费"));
    // The material sits in the header here, so GOODSID and StoreID are master keys. INVOICEAMT is
    // the material weight and DISCAMT the processing fee, whereas in kinds 201 and 202 INVOICEAMT
    // is the fee.
    add(kind(203, "", "A型切割单", "STOREQGADM", "STOREQGADD"), form("FormQGADBILL"), prefix("QA"), inOut(1), stockLedger,
        posting(Posting::CuttingA), fixedCost,
        goodsLines(BillKind::Lines, false), key("GOODSID", "GOODS"), key("StoreID", "STORE"), figure("SumQTY", "材料数量"),
        figure("INVOICEAMT", "材料重量"), figure("DISCAMT", "加工费"), staff);
    // Named in the lists; their bills are not kept yet. Tables of older
    // books are cleared with the rest (the valuation receipts only when
    // the ledgers go too).
    for (const auto &[code, name] : {std::pair{205, "产品进仓"}, std::pair{213, "估价入库"}, std::pair{215, "领料单"},
                                     std::pair{216, "退料单"}, std::pair{217, "报损单"}}) {
        // The row is changed through the reference before the next round adds another, which is as
        // long as the reference holds.
        BillKind &k = add(kind(code, name, name, "", ""));
        k.posted = false;
        if (code == 213) {
            k.master = QStringLiteral("STOREGJRKM");
            k.detail = QStringLiteral("STOREGJRKD");
            k.cutOff = BillKind::CutOff::WithLedgers;
        }
    }
    // The reservations of older books: no code, never opened.
    add(kind(0, "", "留货单", "STORELiuHM", "STORELiuHD"), [](BillKind &k) { k.posted = false; });
    add(kind(888, "", "会计凭证", "CW_PingZhengM", "CW_PingZhengD"), form("FormCWPingZBILL"), [](BillKind &k) {
        k.posted = false;       // the finance books post it
        k.linesNeedStore = false;
        k.recheckNumber = false;
        k.stockBooks = false;
        k.ledgerName = QStringLiteral("凭证");
    });
    return kinds;
}

} // namespace

namespace BillKinds {

std::deque<BillKind> &rows()
{
    // Built on the first call, so it is ready even for an AddedKind made during static
    // initialisation. A deque keeps its elements in place when one is appended, which the
    // references and pointers handed out by the lookups depend on; a QList could move them.
    static std::deque<BillKind> kinds = [] {
        const QList<BillKind> fixed = catalogue();
        return std::deque<BillKind>(fixed.cbegin(), fixed.cend());
    }();
    return kinds;
}

const std::deque<BillKind> &all()
{
    return rows();
}

// Refuses code 0, since byCode() could never find it again. The table is compared only when there
// is one, so several kinds without a table can be added.
AddedKind::AddedKind(BillKind kind) : m_code(kind.code)
{
    if (kind.code == 0 || byCode(kind.code) || (!kind.master.isEmpty() && byMaster(kind.master)))
        qFatal("A bill kind added twice, or under a code or table already taken");
    rows().push_back(std::move(kind));
}

// Added kinds have to end in the reverse order of their adding, as nested scopes do. Pointers and
// references to the row must not be used after this.
AddedKind::~AddedKind()
{
    // Only the last one added goes: the rows before it stay in place.
    if (!rows().empty() && rows().back().code == m_code)
        rows().pop_back();
}

// Looks the row up again by its code, which the constructor has made sure is not 0 and not taken.
const BillKind &AddedKind::kind() const
{
    return *byCode(m_code);
}

// Code 0 belongs to the reservations row, which is no kind to open or book, so it is turned away
// before the scan. byMaster() can still find that row by its table.
const BillKind *byCode(int code)
{
    if (code == 0)
        return nullptr;
    for (const BillKind &k : all())
        if (k.code == code)
            return &k;
    return nullptr;
}

const BillKind *byListCode(int code)
{
    if (code == 0)
        return nullptr;
    for (const BillKind &k : all())
        if (k.listCode == code)
            return &k;
    return nullptr;
}

const BillKind *byMaster(const QString &table)
{
    // A blank name is turned away first, or it would match the kinds that have no master table.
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
    // Kinds without a form are passed over, so an empty form name finds nothing.
    for (const BillKind &k : all())
        if (!k.form.isEmpty() && k.form.compare(formName, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QList<const BillKind *> byPosting(BillKind::Posting posting)
{
    QList<const BillKind *> kinds;
    for (const BillKind &k : all())
        if (k.posting == posting)
            kinds.append(&k);
    return kinds;
}

// Takes the first kind in catalogue order: Return with Purchase gives kind 7, Return with Sales
// kind 12.
const BillKind &byPosting(BillKind::Posting posting, BillKind::Side side)
{
    for (const BillKind *k : byPosting(posting))
        if (k->side == side)
            return *k;
    qFatal("No bill kind of that posting and side");
}

const BillKind &tradeOf(BillKind::Side side)
{
    return byPosting(BillKind::Posting::Trade, side);
}

const BillKind &relating(BillKind::Side side, BillKind::Relation relation)
{
    for (const BillKind *k : byPosting(BillKind::Posting::Settlement))
        if (k->relation == relation && k->side == side)
            return *k;
    qFatal("No settling kind of that side");
}

// An added kind with the same rule makes the count 2 and ends the program here, so rules asked for
// this way must stay with one kind.
const BillKind &onlyOf(BillKind::Posting posting)
{
    const QList<const BillKind *> kinds = byPosting(posting);
    if (kinds.size() != 1)
        qFatal("Not one bill kind of that posting");
    return *kinds.first();
}

// Gives text such as "4, 8, 21, 22" for the kinds whose lines are bills, and an empty string when
// no kind passes.
QString codeList(bool (*test)(const BillKind &))
{
    QStringList codes;
    for (const BillKind &k : all())
        if (k.code != 0 && test(k))
            codes << QString::number(k.code);
    return codes.join(QStringLiteral(", "));
}

bool linesAreBills(int code)
{
    const BillKind *k = byCode(code);
    return k && k->linesAreBills;
}

bool mayHaveNoLines(int code, int settlementKind)
{
    const BillKind *k = byCode(code);
    // The test against 0 matters because settlementKind defaults to 0: without it, each kind
    // without an advance would match and could be saved without lines.
    return k && (k->mayHaveNoLines || (k->advanceSettlement != 0 && k->advanceSettlement == settlementKind));
}

bool linesNeedStore(int code)
{
    const BillKind *k = byCode(code);
    // The range counts only for codes outside the catalogue: an unknown 300 needs a store, an
    // unknown 600 does not.
    return k ? k->linesNeedStore : code <= LastStockBillCode;
}

QString partnerTable(BillKind::Side side, int partyFlag)
{
    if (side == BillKind::Side::None)
        return {};
    // The flag flips the side: sales with 0 gives CLIENT and with 1 VENDOR, purchases with 0 give
    // VENDOR and with 1 CLIENT.
    const bool sales = (side == BillKind::Side::Sales) != (partyFlag == 1);
    return sales ? QStringLiteral("CLIENT") : QStringLiteral("VENDOR");
}

} // namespace BillKinds
