/*
 * Configures the shared category-tree window for expense types, supplying its captions and the
 * LOOK_OUTTYPE look-up.
 */
#include "UFormOUTTYPE.h"

#include "core/UDmData.h"

TFormOUTTYPE::TFormOUTTYPE(QWidget *parent)
    : TFormGoodsType({ExpenseTypeTree(), QStringLiteral("支出类别资料"), QStringLiteral("类别编码"), QStringLiteral("类别名称"),
                      QStringLiteral("上级类别"), QStringLiteral("类别编码"), &TDmData::LOOK_OUTTYPE},
                     parent)
{
}
