/*
 * Undoes the month-end close in the same kind of window: run() prepares the reopening procedure
 * with the session period and runs it through execute(). A refusal shows the reason the procedure
 * returned, an exception the fixed text.
 */
#include "UFrmYueJieDel.h"
#include "database/stock/StockCalls.h"

#include "core/b_Global.h"
#include "platform/StoredProc.h"

TFrmYueJieDel::TFrmYueJieDel(QWidget *parent)
    : StockPeriodWindow(QStringLiteral("取 消 月 末 结 帐"),
                        {QStringLiteral("一、操作须知："),
                         QStringLiteral("取消月末结帐是确认上一个会计期间内数据有误，才做取消结帐")},
                        StockCall::ReopenPeriod.name(), parent)
{
    addButtons(QStringLiteral("取消结帐"));
}

// No started-books test: the database gives its own reason.
void TFrmYueJieDel::run()
{
    const auto &reopen = StockCall::ReopenPeriod;
    execute([this, &reopen](const QString &period) { reopen.prepare(*proc, {period, QStringLiteral("0")}); },
            QStringLiteral("正在进行取消结帐数据，请稍候......"),
            QStringLiteral("不可知原因导致取消结转失败，请查明后再来进行取消结转数据！"), [this, &reopen] {
                const StockCall::ReopenOut answer = reopen.outputs(*proc);
                // The answer is text here, not a number, and is compared after trimming, so
                // padding around the 1 does not matter.
                if (answer.success.trimmed() != QLatin1String("1"))
                    Global->Dialog.ShowWarning(answer.reason);
                else
                    finish(QStringLiteral("取消结转数据完毕，将退出！"));
            });
}
