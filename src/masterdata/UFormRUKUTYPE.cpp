/*
 * Opens the plain dictionary window on table RUKUTYPE; behaviour beyond these settings comes from
 * TFormDictionary.
 */
#include "UFormRUKUTYPE.h"

#include "core/UDmData.h"

TFormRUKUTYPE::TFormRUKUTYPE(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("入库类别资料"), QStringLiteral("RUKUTYPE"), QStringLiteral("RUKUTYPEID"),
                                      QStringLiteral("NAME"), {&TDmData::Look_RUKUTYPE}),
                      parent)
{
}
