#include "TallyProcedures.h"

#include "BillKinds.h"
#include "PostingGuards.h"
#include "PostingRefusals.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"
#include "platform/SqlCommand.h"

#include <QHash>
#include <optional>
#include <QSqlQuery>

namespace {

QString kindKey(const QString &table)
{
    return table.trimmed().toUpper();
}

QHash<QString, TallyHandler> &handlers()
{
    static QHash<QString, TallyHandler> installed;
    return installed;
}

QHash<int, TallyHandlers::RuleHandler> &ruleHandlers()
{
    static QHash<int, TallyHandlers::RuleHandler> installed;
    return installed;
}

// The handler of the kind's table, or the one its rule makes for it.
TallyHandler handlerOf(const QString &table)
{
    if (const auto own = handlers().constFind(kindKey(table)); own != handlers().cend())
        return *own;
    const BillKind &kind = *BillKinds::byMaster(table);
    const auto rule = ruleHandlers().constFind(int(kind.posting));
    return rule == ruleHandlers().cend() ? TallyHandler{} : (*rule)(kind);
}

enum class Direction { Post, Cancel };

// The bill's row, read under its write lock so that two workstations
// posting the same bill queue here (SQLite's writing transaction already
// holds the file's lock); the steps read it from here. Empty when there is
// no bill.
// With `begin` the read also begins the transaction and `also` follow it
// (on PostgreSQL in the same round trip), their rows into `alsoRows`.
std::shared_ptr<const KeptRows> lockBill(SqlConnection &connection, const QString &table, const QString &billId,
                                         bool begin, const std::vector<KeptRead> &also = {},
                                         std::vector<KeptRows> *alsoRows = nullptr)
{
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(table);
    if (connection.isPostgres())
        sql += QStringLiteral(" FOR UPDATE");
    QSqlQuery &statement = connection.prepared(sql);
    std::shared_ptr<const KeptRows> rows;
    if (begin && !also.empty()) {
        std::vector<KeptRead> reads{{&statement, {billId}}};
        reads.insert(reads.end(), also.begin(), also.end());
        std::vector<KeptRows> read = beginReading(connection, reads);
        rows = std::make_shared<const KeptRows>(std::move(read.front()));
        alsoRows->assign(std::make_move_iterator(read.begin() + 1), std::make_move_iterator(read.end()));
    } else {
        rows = std::make_shared<const KeptRows>(begin ? beginReading(connection, statement, {billId})
                                                      : readKept(connection, statement, {billId}));
    }
    if (rows->rows.isEmpty())
        return {};
    return rows;
}

TallyAnswer notBuilt(const QString &table, Direction direction)
{
    const QString kind = TallyHandlers::billKindName(table);
    return {TallyRefused, direction == Direction::Post
                              ? PostingRefusals::post().text(PostingRefusals::PostNotProvided, {kind})
                              : PostingRefusals::cancel().text(PostingRefusals::CancelNotProvided, {kind})};
}

TallyAnswer tally(ProcedureContext &c, Direction direction)
{
    const QString table = c.text(QStringLiteral("@TABLENAME")).trimmed();
    // The name ends up in SQL text: only the known bill tables pass.
    if (!TallyHandlers::isBillTable(table))
        throw SqlError(QStringLiteral("'%1' is not the master table of a bill.").arg(table));
    const QString billId = c.text(QStringLiteral("@BILLID"));

    // One transaction from the bill's lock to its mark; whatever a step
    // wrote before it declined is undone.
    SqlConnection &conn = c.connection();
    const TallyHandler handler = handlerOf(table);
    std::optional<TransactionScope> booking;
    std::shared_ptr<const KeptRows> master;
    auto first = std::make_shared<std::vector<KeptRows>>();
    if (conn.inTransaction()) {
        booking.emplace(conn);
        master = lockBill(conn, table, billId, false);
    } else {
        const auto &firstReads = direction == Direction::Post ? handler.firstReads : handler.cancelReads;
        try {
            const std::vector<KeptRead> reads = firstReads ? firstReads(conn, billId) : std::vector<KeptRead>{};
            master = lockBill(conn, table, billId, true, reads, first.get());
        } catch (const SqlError &) {
            if (!firstReads)
                throw;
            // Books that lack a table the step reads first: the bill's lock
            // alone, so that a missing bill is still told as such and the
            // step meets the missing table itself.
            first->clear();
            master = lockBill(conn, table, billId, true);
        }
        booking.emplace(conn, TransactionScope::Begun{});
    }
    // The last writes go out with the COMMIT.
    KeptCommitFold fold(conn);
    if (!master)
        return {TallyRefused, direction == Direction::Post
                                  ? PostingRefusals::post().text(PostingRefusals::PostNoBill)
                                  : PostingRefusals::cancel().text(PostingRefusals::CancelNoBill)};
    const int flag = master->column(QStringLiteral("FLAGPOST"));
    const bool posted = flag >= 0 && master->rows.first()[flag].toString().trimmed() == QLatin1String("1");
    if (posted == (direction == Direction::Post))
        return {TallyAlready, {}};

    const TallyStep &step = direction == Direction::Post ? handler.post : handler.cancel;
    if (!step)
        return notBuilt(table, direction);
    // The guards every kind passes, under the bill's lock and in the same
    // transaction as its step.
    const BillKind &kind = *BillKinds::byMaster(table);
    const std::optional<QString> refusal = direction == Direction::Post
                                               ? PostingGuards::beforePosting(conn, kind, *master, billId)
                                               : PostingGuards::beforeCancel(conn, kind, *master, billId);
    if (refusal)
        return {TallyRefused, *refusal};
    TallyAnswer answer = step(TallyBill{conn, table, billId, master, first->empty() ? nullptr : std::move(first)});
    if (answer.flag == TallyDone) {
        if (!answer.marked) {
            KeptPipeline withCommit(conn);
            runKept(c.connection(), c.connection().prepared(QStringLiteral("UPDATE %1 SET FLAGPOST = ? WHERE BILLID = ?").arg(table)),
                {direction == Direction::Post ? 1 : 0, billId});
        }
        booking->commit();
    }
    return answer;
}

Procedure tallyProcedure(const ProcedureContract<TallyCall::In, TallyCall::Out> &contract, Direction direction)
{
    const QString flag = contract.params().last().name;
    // tally() opens the transaction itself: a savepoint inside one of the
    // registry's would cost two more statements per bill.
    return contract.procedure([direction, flag](ProcedureContext &c) {
        const TallyAnswer answer = tally(c, direction);
        c.setOutput(QStringLiteral("@RETURNSTRING00"), answer.reason);
        c.setOutput(flag, answer.flag);
    });
}

} // namespace

std::vector<KeptRows> TallyBill::firstOr(const std::vector<KeptRead> &reads) const
{
    if (first && first->size() == reads.size())
        return *first;
    return readKeptTogether(connection, reads);
}

bool TallyHandlers::isBillTable(const QString &table)
{
    const BillKind *kind = BillKinds::byMaster(table);
    return kind && kind->posted;
}

QString TallyHandlers::billKindName(const QString &table)
{
    return isBillTable(table) ? BillKinds::byMaster(table)->name : QString();
}

std::optional<TallyHandler> TallyHandlers::install(const QString &table, std::optional<TallyHandler> handler)
{
    if (!isBillTable(table))
        throw DatabaseError(QStringLiteral("'%1' is not the master table of a bill").arg(table));
    const QString key = kindKey(table);
    std::optional<TallyHandler> previous;
    if (handlers().contains(key))
        previous = handlers().take(key);
    if (handler)
        handlers().insert(key, std::move(*handler));
    return previous;
}

void TallyHandlers::install(BillKind::Posting posting, RuleHandler handler)
{
    if (handler)
        ruleHandlers().insert(int(posting), std::move(handler));
    else
        ruleHandlers().remove(int(posting));
}

ScopedTallyHandler::ScopedTallyHandler(const QString &table, TallyHandler handler)
    : m_table(table), m_previous(TallyHandlers::install(table, std::move(handler)))
{
}

ScopedTallyHandler::~ScopedTallyHandler()
{
    TallyHandlers::install(m_table, std::move(m_previous));
}

void registerTallyProcedures(ProcedureRegistry &registry)
{
    registry.add(tallyProcedure(TallyCall::Post, Direction::Post));
    registry.add(tallyProcedure(TallyCall::Cancel, Direction::Cancel));
}
