/*
 * Sets up the shared dictionary window for origins, naming no data-module lookup.
 */
#include "UFormChanDi.h"

#include "core/UDmData.h"

TFormChanDi::TFormChanDi(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("产地资料"), QStringLiteral("chandi"), QStringLiteral("ChanDiID"),
                                      QStringLiteral("ChanDiNAME")),
                      parent)
{
}
