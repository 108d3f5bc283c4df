/*
 * Runs the common dictionary window on table UNIT, passing PlainDictionary no look-up to refresh.
 */
#include "UFormUNIT.h"

#include "core/UDmData.h"

TFormUNIT::TFormUNIT(QWidget *parent)
    : TFormDictionary(PlainDictionary(QStringLiteral("计量单位"), QStringLiteral("UNIT"), QStringLiteral("UNITID"),
                                      QStringLiteral("UNITNAME")),
                      parent)
{
}
