/*
 * Holds the common part of the stock month-end windows and the recalculation of the period's cost
 * prices. A window is built with its notice and a procedure name, and shows the session period.
 * Its run() calls execute(), which prepares and runs the procedure under a wait box and then lets
 * a judge read the outputs; on success the judge calls finish().
 */
#include "UFrmSTORE_Calculate_Aprice.h"
#include "database/stock/StockCalls.h"

#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"
#include "platform/StoredProc.h"

#include <QLabel>

StockPeriodWindow::StockPeriodWindow(const QString &caption, const QStringList &notice, const QString &procedure,
                                     QWidget *parent)
    : StockBookWindow(caption, notice, parent)
{
    addLabel(QStringLiteral("二、当前会计期间："));
    lblPeriod = addLabel(QString(), true);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    // DmData is used without a test, so the data module must exist before such a window is built.
    proc = new StoredProc(DmData->cntRemote, procedure, this);
}

void StockPeriodWindow::showEvent(QShowEvent *event)
{
    StockBookWindow::showEvent(event);
    // The period is read at each show and not in the constructor, because it can move on during
    // the session.
    lblPeriod->setText(StockPeriodText(SystemInfo.CurYYYYMM));
}

void StockPeriodWindow::execute(const std::function<void(const QString &period)> &prepare, const QString &waitText,
                                const QString &exceptionText, const std::function<void()> &judge)
{
    RunPeriodJob(exceptionText, [&] {
        RunWithWaitBox(waitText, [&] {
            prepare(SystemInfo.CurYYYYMM);
            proc->execProc();
        });
        // The judge runs after the wait box call has returned, so its messages do not compete with
        // the box, yet still inside RunPeriodJob, which covers its exceptions too.
        judge();
    });
}

void StockPeriodWindow::finish(const QString &successText)
{
    Global->Dialog.ShowWarning(successText);
    ReloadStockPeriod();
    close();
}

TFrmSTORE_Calculate_Aprice::TFrmSTORE_Calculate_Aprice(QWidget *parent)
    : StockPeriodWindow(QStringLiteral("重算本期成本"),
                        {QStringLiteral("一、操作须知："), QStringLiteral("1、重算本期成本是重新回填销售出库单、领料单、报损"),
                         QStringLiteral("单、其它出库单、盘点单、调拨单的成本价。"),
                         QStringLiteral("2、在本会计期间月结前一定执行“重算本期成本”功能"),
                         QStringLiteral("模块，以保证本期所有单据的成本价准确。"),
                         QStringLiteral("3、重算本期成本可能要花上几分钟到几十分钟的时间，"),
                         QStringLiteral("具体的时间要视本期业务量的大小。你确认需要重新计算吗？")},
                        StockCall::CostingRun.name(), parent)
{
    addButtons(QStringLiteral("执行重算"));
}

void TFrmSTORE_Calculate_Aprice::run()
{
    if (IsAccountStarted() == 0)
        AbortWithWarning(QStringLiteral("帐套未启用，不能做重算本期成本"));
    execute([this](const QString &period) { StockCall::CostingRun.prepare(*proc, {period}); },
            QStringLiteral("正在进行重算本期成本工作，请稍候......"),
            QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"), [this] {
                // Flag 2 alone counts as success. The 000 in this message tells a bad flag from an
                // exception, whose text is otherwise the same.
                if (StockCall::CostingRun.outputs(*proc).flag != 2)
                    Global->Dialog.ShowWarning(
                        QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！"));
                else
                    finish(QStringLiteral("重算本期成本完毕，将退出！"));
            });
}
