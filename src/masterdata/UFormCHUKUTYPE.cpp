/*
 * Sets up the shared dictionary window for stock-out types, keyed by CHUKUTYPEID, with its
 * data-module lookup.
 */
#include "UFormCHUKUTYPE.h"

#include "core/UDmData.h"

TFormCHUKUTYPE::TFormCHUKUTYPE(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("出库类别资料"), QStringLiteral("chuKUTYPE"), QStringLiteral("CHUKUTYPEID"),
                                      QStringLiteral("NAME"), {&TDmData::Look_chUKUTYPE}),
                      parent)
{
}
