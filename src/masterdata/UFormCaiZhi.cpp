/*
 * Sets up the shared dictionary window for material grades, naming no data-module lookup.
 */
#include "UFormCaiZhi.h"

#include "core/UDmData.h"

TFormCaiZhi::TFormCaiZhi(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("材质资料"), QStringLiteral("CaiZhi"), QStringLiteral("CaiZhiID"),
                                      QStringLiteral("CaiZhiNAME")),
                      parent)
{
}
