#include "UFrmYueJieDel.h"

#include "core/b_Global.h"
#include "platform/StoredProc.h"

TFrmYueJieDel::TFrmYueJieDel(QWidget *parent)
    : StockPeriodWindow(QStringLiteral("取 消 月 末 结 帐"),
                        {QStringLiteral("一、操作须知："),
                         QStringLiteral("取消月末结帐是确认上一个会计期间内数据有误，才做取消结帐")},
                        QStringLiteral("SM_DataToNextDel"), parent)
{
    proc->addParam(QStringLiteral("@Current_YYYYMM"), ParamDirection::Input, QMetaType::QString, 10);
    proc->addParam(QStringLiteral("@RETURNSTRING"), ParamDirection::Output, QMetaType::QString, 60);
    proc->addParam(QStringLiteral("@IsSuccess"), ParamDirection::InputOutput, QMetaType::QString, 1);
    addButtons(QStringLiteral("取消结帐"));
}

// No started-books test: the database gives its own reason.
void TFrmYueJieDel::run()
{
    proc->paramByName(QStringLiteral("@IsSuccess"))->value = QStringLiteral("0");
    execute(QStringLiteral("@Current_YYYYMM"), QStringLiteral("正在进行取消结帐数据，请稍候......"),
            QStringLiteral("不可知原因导致取消结转失败，请查明后再来进行取消结转数据！"), [this] {
                if (proc->paramByName(QStringLiteral("@IsSuccess"))->value.toString().trimmed() != QLatin1String("1"))
                    Global->Dialog.ShowWarning(proc->paramByName(QStringLiteral("@RETURNSTRING"))->value.toString());
                else
                    finish(QStringLiteral("取消结转数据完毕，将退出！"));
            });
}
