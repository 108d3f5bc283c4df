/*
 * Fills the form registry with a factory for each listed report form, so that a form can be
 * created from its class name alone. registerReportForms calls the add template once per class,
 * and add hands FormRegistry the name together with a function that builds the form. No form is
 * built during registration; that happens when a stored function is run. The registration
 * therefore has to come before a report is first looked up by name.
 */
#include "ReportForms.h"

#include "CashFlowAllocationList.h"
#include "LedgerReports.h"
#include "OpenItemsReport.h"
#include "PartyBalanceReports.h"
#include "PartyLedgerReports.h"
#include "PurchaseLineReports.h"
#include "PurchaseSummaryReports.h"
#include "GrossProfitReports.h"
#include "InvoiceStatusReports.h"
#include "OrderExecutionReports.h"
#include "SalesLineReports.h"
#include "SalesSummaryReports.h"
#include "StockMovementReport.h"
#include "UFormSTORELEDGER.h"
#include "UFormSTORELEDGER_QTY.h"
#include "UFormSTORELEDGER_XIAN.h"
#include "IncomeExpenseReports.h"
#include "UFormTPHZB.h"
#include "UFormYunShuQingDan.h"
#include "WarehouseBillReports.h"

#include "core/FormRegistry.h"

namespace {

template <typename Form>
void add(const char *className)
{
    // The lambda captures nothing and runs new Form on each call, so two calls give two separate
    // forms, both without a parent. Form must therefore be constructible with no arguments, and
    // the caller of the factory has to take the new object over. QLatin1String only points at the
    // characters, which suits the string literals passed below, as they live as long as the
    // program.
    FormRegistry::registerForm(QLatin1String(className), [] { return new Form; });
}

} // namespace

void registerReportForms()
{
    // The type and the text are written separately, and the compiler checks only the type. A
    // misspelt text still compiles, but registers the form under the wrong name. A new report
    // needs its header included above and a line here with both spelt alike.
    add<TFormSTORELEDGER>("TFormSTORELEDGER");
    add<TFormSTORELEDGER_QTY>("TFormSTORELEDGER_QTY");
    add<TFormSTORELEDGER_XIAN>("TFormSTORELEDGER_XIAN");
    add<TFormCGWFBILL>("TFormCGWFBILL");
    add<TFormXSWSBILL>("TFormXSWSBILL");
    add<TFormXSMXB>("TFormXSMXB");
    add<TFormXSCKBILLMXB>("TFormXSCKBILLMXB");
    add<TFormCLIENTXSCKMXB>("TFormCLIENTXSCKMXB");
    add<TFormXSCKBILLHZTJB>("TFormXSCKBILLHZTJB");
    add<TFormCLIENTXSCKHZTJB>("TFormCLIENTXSCKHZTJB");
    add<TFormXSCKDayBB>("TFormXSCKDayBB");
    add<TFormXSCKMonthBB>("TFormXSCKMonthBB");
    add<TFormCLIENTXSCKMLR>("TFormCLIENTXSCKMLR");
    add<TFormXSCKBILLMLR>("TFormXSCKBILLMLR");
    add<TFormXSCKBILLMLRHZB>("TFormXSCKBILLMLRHZB");
    add<TFormGOODSXSCKMLRMXB>("TFormGOODSXSCKMLRMXB");
    add<TFormSTOREMXB>("TFormSTOREMXB");
    add<TFormSTOREHZB>("TFormSTOREHZB");
    add<TFormGOODS_STOREMXB>("TFormGOODS_STOREMXB");
    add<TFormCW_RJZINOUTMXB>("TFormCW_RJZINOUTMXB");
    add<TFormCW_INOUTMXB>("TFormCW_INOUTMXB");
    add<TFormCW_ZongFenLeiZhang>("TFormCW_ZongFenLeiZhang");
    add<TFormCW_KeMuHZB>("TFormCW_KeMuHZB");
    add<TFormCW_KeMuYuEHZB>("TFormCW_KeMuYuEHZB");
    add<TFormCW_ShiSuanPHB>("TFormCW_ShiSuanPHB");
    add<TFormCLIENTYYYYMMDD>("TFormCLIENTYYYYMMDD");
    add<TFormVENDORYYYYMMDD>("TFormVENDORYYYYMMDD");
    add<TFormYunShuDWYYYYMMDD>("TFormYunShuDWYYYYMMDD");
    add<TFormBANKYYYYMMDD>("TFormBANKYYYYMMDD");
    add<TFormCLIENTINOUTMXBREP>("TFormCLIENTINOUTMXBREP");
    add<TFormVENDORINOUTMXBREP>("TFormVENDORINOUTMXBREP");
    add<TFormYunShuDWINOUTMXBREP>("TFormYunShuDWINOUTMXBREP");
    add<TFormBANKINOUTMXBREP>("TFormBANKINOUTMXBREP");
    add<TFormCGMXB>("TFormCGMXB");
    add<TFormStoreDoubleMXB>("TFormStoreDoubleMXB");
    add<TFormVENDORCGRKMXB>("TFormVENDORCGRKMXB");
    add<TFormStoreDoubleHZTJB>("TFormStoreDoubleHZTJB");
    add<TFormVENDORCGRKHZTJB>("TFormVENDORCGRKHZTJB");
    add<TFormCW_XianJIN>("TFormCW_XianJIN");
    add<TFormCLIENTXSDDMXB>("TFormCLIENTXSDDMXB");
    add<TFormGOODSXSDDMXB>("TFormGOODSXSDDMXB");
    add<TFormVENDORCGDDMXB>("TFormVENDORCGDDMXB");
    add<TFormGOODSCGDDMXB>("TFormGOODSCGDDMXB");
    add<TFormXSFaPiaoTJB>("TFormXSFaPiaoTJB");
    add<TFormCGFaPiaoTJB>("TFormCGFaPiaoTJB");
    add<TFormTPHZB>("TFormTPHZB");
    add<TFormYunShuQingDan>("TFormYunShuQingDan");
    add<TFormQTSRMXB>("TFormQTSRMXB");
    add<TFormFYKZMXB>("TFormFYKZMXB");
    add<TFormQTSRBILLTREE>("TFormQTSRBILLTREE");
    add<TFormFYKZBILLTREE>("TFormFYKZBILLTREE");
    add<TFormRKMXB>("TFormRKMXB");
    add<TFormCKMXB>("TFormCKMXB");
    add<TFormPDMXB>("TFormPDMXB");
    add<TFormDBMXB>("TFormDBMXB");
    add<TFormRKHZTJB>("TFormRKHZTJB");
    add<TFormCKHZTJB>("TFormCKHZTJB");
    add<TFormPDHZTJB>("TFormPDHZTJB");
    add<TFormDBHZTJB>("TFormDBHZTJB");
}
