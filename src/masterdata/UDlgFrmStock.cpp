/*
 * Sets up the shared pick list with one column, the warehouse name.
 */
#include "UDlgFrmStock.h"

TDlgFrmStock::TDlgFrmStock(QWidget *parent)
    : TDlgFrmPickList(QStringLiteral("请选择仓库"), {QStringLiteral("STORENAME\t20\t仓库名称")}, {true, true}, parent)
{
}
