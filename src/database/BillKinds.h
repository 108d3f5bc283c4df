#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

// One kind of bill and everything the layers above need to know of it: the
// dispatcher opens it, the posting frame and the ledgers book it, the
// engine checks it and the forms are declared from it. A new kind is one
// row in the catalogue (BillKinds.cpp) plus its form's declaration.
struct BillKind
{
    int code = 0;               // BILLTYPE of its rows
    int listCode = 0;           // the code lists name it by, when not `code`
    QString listName;           // its name in the lists ("销售出库"); empty: none
    QString name;               // its name in titles and posting messages
    QString master;
    QString detail;             // empty for bills without lines
    QString subDetail;          // the third level of three-level bills
    QString prefix;             // bill-number prefix
    int inOut = 0;              // stock direction: 1 in, -1 out, 0 neither
    QString form;               // its form ("FormXSCKBILL", class TFormXSCKBILL); empty: none
    bool dispatched = true;     // the lists open one by its code in its form
    bool posted = false;        // STORE_Tally books it
    // How STORE_Tally books it: each posting installs itself for the kinds
    // of its rule.
    enum class Posting {
        None, Opening, Trade, Return, Order, Settlement, CashTransfer, FreightPayment, MoneyLines,
        Transfer, Count, OtherIn, OtherOut, Processing, Cutting, CuttingA
    };
    Posting posting = Posting::None;
    int cashDirection = 0;      // money lines: 1 received into the account, -1 paid out of it
    bool fixedCost = false;     // its stock rows are valued by the bill itself: its pieces cost its materials
    QString freightListName;    // its name in the freight list; empty: not listed
    QString ledgerName;         // the word the account ledgers show for its rows
    bool stockBooks = true;     // a rebuild of the stock books clears it
    // What the deletion up to a period takes it with: kept, the bills, or
    // only the bills and ledgers together.
    enum class CutOff { Kept, WithBills, WithLedgers };
    CutOff cutOff = CutOff::Kept;
    bool stockLedger = false;   // its posting writes stock-ledger rows from its lines
    // Rules of the bill engine.
    bool linesAreBills = false;     // lines are related bills, not goods
    bool mayHaveNoLines = false;    // saves without a line
    int advanceSettlement = 0;      // the SFKTYPE of an advance, which settles no bill and saves without lines
    bool linesNeedStore = true;     // a goods line needs its store
    bool stockQuestion = true;      // posting an issue asks when the stock is short
    bool storeInHeader = false;     // the store issued from is the header's (CLIENTID)
    bool recheckNumber = true;      // a new bill's number is drawn again when taken meanwhile
    bool periodBill = true;         // the month-end waits for it (VIEWBILL)
    bool datedInPeriod = true;      // its date lies in its period or after (not the opening stock)

    // The partner a bill names, and what it owes or is owed.
    enum class Side { None, Sales, Purchase };
    Side side = Side::None;
    QString partyColumn;            // CLIENTID, VENDORID or VENDOR_CLIENT_ID; empty: no partner
    QString partyFlagColumn;        // 1: the partner comes from the other side's table
    bool credit = false;            // its open amount is owed to the partner (returns)

    // What the lines of a kind whose lines are bills do to those bills.
    enum class Relation { None, Settles, Invoices };
    Relation relation = Relation::None;
    QList<int> relatedKinds;        // the kinds its lines may name
    int openingLine = 0;            // REBILLTYPE of the partner's opening balance (-3, -2)
    int settledKind = 0;            // the SFKTYPE that settles bills with money
    int offsetSettlement = 0;       // the SFKTYPE that sets an advance against bills
    // Its lines may name the ledger row of another bill they take stock
    // from (REDETAILBILLFLOWID).
    bool drawsOnBatches = false;

    // Where a column is: the master row, the lines or the sub-lines.
    enum Level { Master = 0, Lines = 1, SubLines = 2 };
    // A key the bill names and the master data it must exist in when the
    // bill posts (the partner is named by partyColumn).
    struct Key
    {
        QString column;
        QString table;
        int level = Master;
    };
    QList<Key> keys;
    // A figure that may not be below zero.
    struct Figure
    {
        QString column;
        QString caption;        // its name in the refusal
        int level = Master;
        bool summed = false;    // only the lines' sum (a line may take some back)
    };
    QList<Figure> figures;
    // A line whose figures of these columns are all zero moves nothing:
    // the save drops it and posting refuses it, on the levels named in
    // emptyLineLevels (bit 1 << level). None where a zero line means
    // something (a count of nothing) or its step says why (the cutting's
    // pieces).
    QStringList lineQuantities;
    int emptyLineLevels = 0;
    // Its lines carry a unit price, per piece or per tonne (PRICETYPE 1): a
    // line priced per tonne without a weight would post without an amount,
    // and is refused on the levels of emptyLineLevels.
    bool pricedLines = false;

    // The column groups (schema/columns.sql) of the tables of a kind added
    // after the schema scripts: an account set that lacks them gets them
    // when it is opened. Empty for the kinds the scripts create.
    QStringList masterColumns;
    QStringList detailColumns;
};

namespace BillKinds {

// Rows stay where they are while the catalogue grows: a kind may be
// held by reference.
const std::deque<BillKind> &all();

// A kind added to the catalogue for as long as this lives (a kind a
// module brings along, a test's throwaway kind); its code and master
// table must be new.
class AddedKind
{
public:
    explicit AddedKind(BillKind kind);
    ~AddedKind();
    AddedKind(const AddedKind &) = delete;
    AddedKind &operator=(const AddedKind &) = delete;
    const BillKind &kind() const;

private:
    int m_code;
};
// The kind of a BILLTYPE code; null for codes without one (and for 0, the
// code of no kind).
const BillKind *byCode(int code);
// The kind by its code in the lists.
const BillKind *byListCode(int code);
// The kinds a posting rule books, and the one of a side.
QList<const BillKind *> byPosting(BillKind::Posting posting);
const BillKind &byPosting(BillKind::Posting posting, BillKind::Side side);
// The trade bill of a side: the purchase receipt, the sales delivery.
const BillKind &tradeOf(BillKind::Side side);
// The kind of a side whose lines settle (receipt, payment) or invoice its
// bills.
const BillKind &relating(BillKind::Side side, BillKind::Relation relation);
// The single kind of a posting rule (the opening stock, the transfer).
const BillKind &onlyOf(BillKind::Posting posting);
// The codes of the kinds that pass `test`, as a list for an SQL IN ().
QString codeList(bool (*test)(const BillKind &));
// The kind whose master table that is (any case); null for other tables.
const BillKind *byMaster(const QString &table);
// The kind opened by that form ("FormXSCKBILL"); null when none is.
const BillKind *byForm(const QString &formName);

// The engine's line rules by the BILLTYPE of a bill; a code outside the
// catalogue follows the rule of its range (above 500: lists and books, no
// store on a line).
bool linesAreBills(int code);
// A receipt or payment of its advance kind (settlementKind = SFKTYPE) needs no line.
bool mayHaveNoLines(int code, int settlementKind = 0);
bool linesNeedStore(int code);

// The partner table of a side: CLIENT for sales, VENDOR for purchases; a
// partner flag of 1 names the other one.
QString partnerTable(BillKind::Side side, int partyFlag = 0);

} // namespace BillKinds
