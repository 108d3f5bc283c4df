#pragma once

#include "BillKinds.h"
#include "ProcedureContract.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProcedureRegistry;
class SqlConnection;
struct KeptRead;
struct KeptRows;

// Answers of STORE_Tally and STORE_Tally_DEL (@flagreturn00 / @flagreturn).
enum TallyFlag {
    TallyRefused = 0,   // the reason is in @RETURNSTRING00
    TallyAlready = 1,   // already posted (posting), not posted (cancel posting)
    TallyDone = 2,      // booked or reversed; FLAGPOST now says so
};

struct TallyAnswer
{
    int flag = TallyDone;
    QString reason;
    bool marked = false;    // the step set FLAGPOST itself (one write of the row less)
};

// What a posting step sees: the bill, its row locked, inside the
// procedure's transaction. Anything it throws rolls the whole call back;
// what it wrote before answering other than TallyDone is undone.
struct TallyBill
{
    SqlConnection &connection;
    QString table;      // master table, as the caller spelled it
    QString billId;
    std::shared_ptr<const KeptRows> master;   // the row as locked (all columns)
    // The rows of the handler's first reads (TallyHandler::firstReads or
    // cancelReads), read right after the lock; empty when they were not read.
    std::shared_ptr<const std::vector<KeptRows>> first;

    // The rows of these reads: those read with the lock when they were the
    // ones sent, or read now.
    std::vector<KeptRows> firstOr(const std::vector<KeptRead> &reads) const;
};

using TallyStep = std::function<TallyAnswer(const TallyBill &)>;

// The booking of one bill kind and its reversal; an empty step means that
// direction is not available for the kind yet.
struct TallyHandler
{
    TallyStep post;
    TallyStep cancel;
    // Reads the posting step takes first, sent with the bill's lock when
    // the call begins its own transaction (on PostgreSQL in one round
    // trip); they must need nothing of the bill's row.
    std::function<std::vector<KeptRead>(SqlConnection &, const QString &billId)> firstReads = {};
    // The same for the cancel step.
    std::function<std::vector<KeptRead>(SqlConnection &, const QString &billId)> cancelReads = {};
};

namespace TallyHandlers {

// Whether the table is the master table of a bill kind that can be posted.
bool isBillTable(const QString &table);
// The kind's name for messages ("销售出库"); empty for other tables.
QString billKindName(const QString &table);

// Installs the handler of a bill kind and returns the one it replaces.
// Throws DatabaseError for a table that is no bill master table.
std::optional<TallyHandler> install(const QString &table, std::optional<TallyHandler> handler);

// Installs the booking of a posting rule: every kind whose row names the
// rule, a kind added to the catalogue later too, is booked by the handler
// made for it (a handler installed for its table comes first).
using RuleHandler = std::function<TallyHandler(const BillKind &)>;
void install(BillKind::Posting posting, RuleHandler handler);

} // namespace TallyHandlers

// Puts a handler in place for a scope and restores the previous one (tests).
class ScopedTallyHandler
{
public:
    ScopedTallyHandler(const QString &table, TallyHandler handler);
    ~ScopedTallyHandler();
    ScopedTallyHandler(const ScopedTallyHandler &) = delete;
    ScopedTallyHandler &operator=(const ScopedTallyHandler &) = delete;

private:
    QString m_table;
    std::optional<TallyHandler> m_previous;
};

// STORE_Tally and STORE_Tally_DEL: check the bill and its posted mark, run
// the bill kind's handler, set FLAGPOST.
void registerTallyProcedures(ProcedureRegistry &registry);

// The calls of STORE_Tally and STORE_Tally_DEL.
namespace TallyCall {

struct In
{
    QString billId;
    QString table;      // the bill's master table
};

struct Out
{
    QString reason;             // @RETURNSTRING00
    std::optional<int> flag;    // a TallyFlag; none when the procedure set none
};

inline const ProcedureContract<In, Out> Post{"STORE_Tally",
                                             {in("@BILLID", &In::billId, 30), in("@TABLENAME", &In::table, 30),
                                              out("@RETURNSTRING00", &Out::reason, 60),
                                              out("@flagreturn00", &Out::flag)}};
inline const ProcedureContract<In, Out> Cancel{"STORE_Tally_DEL",
                                               {in("@BILLID", &In::billId, 30), in("@TABLENAME", &In::table, 30),
                                                out("@RETURNSTRING00", &Out::reason, 60),
                                                out("@flagreturn", &Out::flag)}};

} // namespace TallyCall
