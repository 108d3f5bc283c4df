#include "DBOperation.h"

#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/BillKinds.h"
#include "database/TallyProcedures.h"
#include "database/stock/StockCalls.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

namespace {

// What the posting procedures answer.
enum TallyResult { Refused = 0, AlreadyDone = 1, Done = 2, CallFailed = 5 };

} // namespace

void TDBOperation::TallyBillDouble() { tally(TallyKind::Post, Shape::Double); }
void TDBOperation::TallyBillDouble2() { tally(TallyKind::Post, Shape::Double); }
void TDBOperation::TallyBillSingle() { tally(TallyKind::Post, Shape::Single); }
void TDBOperation::CancelTallyDouble() { tally(TallyKind::Cancel, Shape::Double); }
void TDBOperation::CancelTallySingle() { tally(TallyKind::Cancel, Shape::Single); }

// A bill is posted or un-posted only in its saved state; the database does
// the booking and sets the posted mark, the client records who did it.
void TDBOperation::tally(TallyKind kind, Shape shape)
{
    askSave(NeedSaveFlag, shape);
    abortWhilePending();
    if (kind == TallyKind::Cancel)
        askCancelTakingStock();

    QString reason;
    switch (callTallyProcedure(kind, &reason, USERNAME)) {
    case AlreadyDone:
        Global->Dialog.ShowInformation(kind == TallyKind::Post
                                           ? QStringLiteral("此单据已经记帐，不能重复记帐")
                                           : QStringLiteral("已经取消记帐（或者不是本会计期间的单据，不能取消记帐） "));
        break;
    case Refused:
        Global->Dialog.ShowInformation(reason);
        break;
    case Done:
        // The posted mark and who set it are the database's: read them back.
        RefreshDataSet(mDataSet);
        if (shape != Shape::Single)
            RefreshDataSet(dDataSet);
        // The booking is done even when recording the user failed.
        Global->Dialog.ShowInformation(kind == TallyKind::Post ? QStringLiteral("本次记帐成功")
                                                               : QStringLiteral("本次取消记帐成功"));
        break;
    default:
        break;
    }
}

// Cancelling a bill takes back out what it brought in. When that is more
// than a store holds now, the user is asked as when an issue is posted
// short of stock, under the same option and for the same kinds; No stops.
void TDBOperation::askCancelTakingStock()
{
    const BillKind *bill = BillKinds::byMaster(MasterTableName);
    // The options are the data module's, as for the posting's question.
    if (!DmData || !AConnection || !bill || !bill->stockLedger || !bill->stockQuestion)
        return;
    const QString option = GetStockCheckByQty().trimmed();
    const bool byPieces = option == QLatin1String("1");
    if (!byPieces && option != QLatin1String("0"))
        return;
    struct Taken
    {
        QString goods, store, name;
        Decimal amount;
    };
    QList<Taken> taken;
    reportErrors([&] {
        const QString figure = byPieces ? QStringLiteral("MQTY") : QStringLiteral("QTY");
        QSqlQuery q = AConnection->exec(
            QStringLiteral("SELECT d.GOODSID, d.STOREID, MAX(g.NAME), SUM(CASE WHEN d.INOUTFLAG = 1 THEN d.%1 ELSE -d.%1 END) "
                           "FROM DETAILBILLFLOW d LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID WHERE d.BILLID = ? AND "
                           "d.BILLTYPE = ? GROUP BY d.GOODSID, d.STOREID ORDER BY d.GOODSID, d.STOREID")
                .arg(figure),
            {masterBillId(), bill->code});
        while (q.next()) {
            const Decimal amount = Decimal::fromVariant(q.value(3));
            if (amount > Decimal())
                taken.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), amount});
        }
    });
    for (const Taken &t : std::as_const(taken)) {
        Decimal stock = -99999999;
        try {
            const auto &call = byPieces ? StockCall::PeriodPieces : StockCall::PeriodWeight;
            if (const std::optional<Decimal> held = call.call(*AConnection, {t.store, t.goods, SystemInfo.CurYYYYMM}).stock)
                stock = *held;
        } catch (const std::exception &) {
        }
        if (t.amount > stock
            && !Global->Dialog.AskYesNo(QStringLiteral("货品:") + t.name + QStringLiteral("不够出库的！是否继续取消记帐?"),
                                        ApplicationTitle()))
            throw SilentAbort();
    }
}

// The procedure's flag, or CallFailed when the call raised (shown as an
// error box: a failed posting must never pass for nothing). Who posted is
// written in the posting's own transaction, so no posted bill lacks it.
int TDBOperation::callTallyProcedure(TallyKind kind, QString *reason, const QString &user)
{
    int flag = CallFailed;
    reportErrors([&] {
        if (!AConnection)
            throw DatabaseError(QStringLiteral("The bill has no connection"));
        TransactionScope posting(*AConnection);
        const auto &call = kind == TallyKind::Post ? TallyCall::Post : TallyCall::Cancel;
        const TallyCall::Out out = call.call(*AConnection, {.billId = masterBillId(), .table = MasterTableName});
        *reason = out.reason;
        if (!out.flag)
            throw DatabaseError(QStringLiteral("%1 answered no flag").arg(call.name()));
        const int answer = *out.flag;
        if (answer == Done) {
            if (!TallyHandlers::isBillTable(MasterTableName))
                throw DatabaseError(QStringLiteral("'%1' is not the master table of a bill").arg(MasterTableName));
            AConnection->execCommand(QStringLiteral("UPDATE %1 SET POSTMAN = ? WHERE BILLID = ?").arg(MasterTableName),
                                     {user, masterBillId()});
        }
        posting.commit();
        flag = answer;
    });
    return flag;
}
