/*
 * Offers departments by name in a pick list that stays on top and has a close button.
 */
#include "UDlgFrmBUMEN.h"

TDlgFrmBUMEN::TDlgFrmBUMEN(QWidget *parent)
    : TDlgFrmPickList(QStringLiteral("请选择部门"), {QStringLiteral("BUMENNAME\t20\t名称")}, {true, true}, parent)
{
}
