#include "DBOperation.h"

#include "core/b_Global.h"
#include "database/TallyProcedures.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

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

// The procedure's flag, or CallFailed when the call raised (shown as an
// error box: a failed posting must never pass for nothing). Who posted is
// written in the posting's own transaction, so no posted bill lacks it.
int TDBOperation::callTallyProcedure(TallyKind kind, QString *reason, const QString &user)
{
    const QString flagName = kind == TallyKind::Post ? QStringLiteral("@flagreturn00")
                                                     : QStringLiteral("@flagreturn");
    int flag = CallFailed;
    reportErrors([&] {
        if (!AConnection)
            throw DatabaseError(QStringLiteral("The bill has no connection"));
        TransactionScope posting(*AConnection);
        StoredProc call(AConnection, kind == TallyKind::Post ? QStringLiteral("STORE_Tally")
                                                             : QStringLiteral("STORE_Tally_DEL"));
        call.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, masterBillId());
        call.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30, MasterTableName);
        call.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
        call.addParam(flagName, ParamDirection::Output, QMetaType::Int);
        call.execProc();
        *reason = call.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString();
        bool isNumber = false;
        const int answer = call.paramByName(flagName)->value.toInt(&isNumber);
        if (!isNumber)
            throw DatabaseError(QStringLiteral("'%1' is not a valid integer value")
                                    .arg(call.paramByName(flagName)->value.toString()));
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
