/*
 * Sets up the shared pick list with one column, the salesman's name.
 */
#include "UDlgFrmYewuyuan.h"

TDlgFrmYewuyuan::TDlgFrmYewuyuan(QWidget *parent)
    : TDlgFrmPickList(QStringLiteral("请选择业务员"), {QStringLiteral("NAME\t20\t业务员名称")}, {false, true}, parent)
{
}
