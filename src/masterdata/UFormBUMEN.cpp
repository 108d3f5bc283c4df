/*
 * Sets up the shared dictionary window for BUMEN, keyed by BUMENID, with its data-module lookup.
 */
#include "UFormBUMEN.h"

#include "core/UDmData.h"

TFormBUMEN::TFormBUMEN(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("部门资料"), QStringLiteral("BUMEN"), QStringLiteral("BUMENID"),
                                      QStringLiteral("BUMENNAME"), {&TDmData::Look_BUMEN}),
                      parent)
{
}
