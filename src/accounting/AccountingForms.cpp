#include "AccountingForms.h"

#include "FinanceServices.h"
#include "UFormCWPingZBILL.h"
#include "UFormZhaiYao.h"
#include "core/FormRegistry.h"

void registerAccountingForms()
{
    FormRegistry::registerForm(QStringLiteral("TFormCWPingZBILL"), [] { return new TFormCWPingZBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormZhaiYao"), [] { return new TFormZhaiYao; });
    FormRegistry::registerCommand(QStringLiteral("ShowChartOfAccounts"), [](const QStringList &args) {
        const int mode = args.value(0).toInt();
        ShowChartOfAccounts(mode == 3 ? 3 : 1);
    });
}
