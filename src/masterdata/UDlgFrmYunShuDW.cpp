/*
 * Sets up the shared pick list with the carrier's name and car number.
 */
#include "UDlgFrmYunShuDW.h"

TDlgFrmYunShuDW::TDlgFrmYunShuDW(QWidget *parent)
    : TDlgFrmPickList(QStringLiteral("请选择运输单位"), {QStringLiteral("YunShuDWNAME\t20\t单位名称"), QStringLiteral("CarNO\t12\t默认车号")}, {true, true}, parent)
{
}
