/*
 * Sets up the shared tree editor for sales areas with its captions and area lookup.
 */
#include "UFormAREA.h"

#include "core/UDmData.h"

TFormAREA::TFormAREA(QWidget *parent)
    : TFormGoodsType({AreaTree(), QStringLiteral("区域资料"), QStringLiteral("区域编码"), QStringLiteral("区域名称"),
                      QStringLiteral("上级区域"), QStringLiteral("区域编码"), &TDmData::Look_Area},
                     parent)
{
}
