/*
 * Fills the form registry for the accounting module. Forms and commands are stored under string
 * names together with lambdas, so no dialog is created during registration. Command arguments
 * arrive as a string list read with value(i), which yields an empty string for a missing entry, so
 * a command may be called with fewer arguments than it reads.
 */
#include "AccountingForms.h"

#include "CashFlowForms.h"
#include "FinanceBooksForms.h"
#include "FinanceServices.h"
#include "UFormBaoBiaoMB.h"
#include "UFormZhaiYao.h"
#include "VoucherLists.h"
#include "core/FormRegistry.h"

void registerAccountingForms()
{
    FormRegistry::registerForms(FormRegistry::declared(AccountingFormTable));
    FormRegistry::registerForm(QStringLiteral("TFormZhaiYao"), [] { return new TFormZhaiYao; });
    registerFinanceBooksForms();
    registerVoucherLists();
    registerStatementForms();
    registerCashFlowForms();
    FormRegistry::registerCommand(QStringLiteral("ShowChartOfAccounts"), [](const QStringList &args) {
        const int mode = args.value(0).toInt();
        // The argument "3" gives 3; a missing or non-numeric one becomes 0 and opens as 1.
        ShowChartOfAccounts(mode == 3 ? 3 : 1);
    });
    // The period commands of the accounting menu: year and month first.
    const struct
    {
        const char *name;
        void (*open)(const QString &, const QString &);
    } periodDialogs[] = {
        {"ShowPeriodClose", ShowPeriodClose},
        {"ShowUnaudit", ShowUnaudit},
        {"ShowUnpost", ShowUnpost},
        {"ShowUnclose", ShowUnclose},
    };
    // The function pointer is copied into each lambda because the array is local and gone when a
    // command runs.
    for (const auto &d : periodDialogs)
        FormRegistry::registerCommand(QLatin1String(d.name),
                                      [open = d.open](const QStringList &args) { open(args.value(0), args.value(1)); });
    FormRegistry::registerCommand(QStringLiteral("ShowVoucherPosting"), [](const QStringList &args) {
        ShowVoucherPosting(args.value(0), args.value(1), args.value(2));
    });
    FormRegistry::registerCommand(QStringLiteral("ShowProfitLossTransfer"), [](const QStringList &) { ShowProfitLossTransfer(); });
}
