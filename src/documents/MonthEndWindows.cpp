/*
 * Each window goes into the registry under its class name with a factory lambda, so registering
 * constructs no window; one is built when its factory runs.
 */
#include "MonthEndWindows.h"

#include "UFrmSTORE_Calculate_Aprice.h"
#include "UFrmYueJie.h"
#include "UFrmYueJieDel.h"

#include "core/FormRegistry.h"

void registerMonthEndWindows()
{
    FormRegistry::registerForm(QStringLiteral("TFrmSTORE_Calculate_Aprice"),
                               [] { return new TFrmSTORE_Calculate_Aprice; });
    FormRegistry::registerForm(QStringLiteral("TFrmYueJie"), [] { return new TFrmYueJie; });
    FormRegistry::registerForm(QStringLiteral("TFrmYueJieDel"), [] { return new TFrmYueJieDel; });
}
