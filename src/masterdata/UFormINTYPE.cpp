/*
 * Opens the flat-code tree window on income categories; Save and Refresh also re-read LOOK_INTYPE.
 */
#include "UFormINTYPE.h"

#include "core/UDmData.h"

TFormINTYPE::TFormINTYPE(QWidget *parent)
    : TFormGoodsType({IncomeTypeTree(), QStringLiteral("收入类别资料"), QStringLiteral("类别编码"), QStringLiteral("类别名称"),
                      QStringLiteral("上级类别"), QStringLiteral("类别编码"), &TDmData::LOOK_INTYPE},
                     parent)
{
}
