#pragma once

#include "database/StatementProcedures.h"

#include <QString>

class DataSet;

// The finance routines the accounting forms and the main window's accounting
// menu call: wrappers of the finance procedures of the data module, the
// leaf-account test, an information box, the pickers of the accounting forms
// and the statement-creation step.

// The account picked in the chart-of-accounts dialog; an empty code means
// nothing was picked.
extern QString PickedAccountCode;
extern QString PickedAccountName;

// A new voucher's key; "00000001" when the call fails.
QString GetVoucherBillID();
// Writes the next allowed serial and number of the set's voucher word into
// its CredNo and CredCode (edit or insert state). A failure leaves them.
void GetCredCodeNo(DataSet *dataSet);
// Writes whether the set's serial and number are taken by another voucher
// (1) into its CredNoCF and CredCodeCF. A failure leaves them.
void CheckCredCodeNo(DataSet *dataSet);
// The proposed code segment of the next account below parent; "00000001"
// when the call fails.
QString GetNextItemBM(const QString &parent);
// The code-segment length of the accounts below parent ("0000": the top
// level); 4 when the call fails.
int GetNextItemLen(const QString &parent);

// ACCINFO.CW_STATUS: 1 when the finance books are started. Database errors
// reach the caller.
int GetCWStatus();
// True when code names a detail (leaf) account of the chart.
bool IsMXKM(const QString &code);
// An information box captioned "提示信息".
void ShowInfoMsg(const QString &text);

// The summary picker: on OK the chosen summary goes into the named field
// of the set (edit or insert state); an empty one cancels the set's edit.
void SelectZhaiYao(DataSet *dataSet, const QString &fieldName);
// The chart of accounts, mode 1 maintenance, 3 pick a detail account; the
// pick is left in PickedAccountCode / PickedAccountName.
void ShowChartOfAccounts(int mode);
// The account edit dialog on the chart's open list: mode 1 add at the same
// level, 2 add below, 3 change; category 1 to 5.
void ShowAccountEdit(int mode, int category);

// The openers of the period dialogs: each shows its dialog modally with
// the period (year and month texts of the current accounting period).
void ShowVoucherPosting(const QString &year, const QString &month, const QString &userName);
void ShowProfitLossTransfer();
void ShowPeriodClose(const QString &year, const QString &month);
void ShowUnaudit(const QString &year, const QString &month);
void ShowUnpost(const QString &year, const QString &month);
void ShowUnclose(const QString &year, const QString &month);

// The period text of the statement creation: "YYYY" for a whole year,
// "YYYYMM" for a month (1 to 12).
QString StatementPeriodText(int year, bool wholeYear, int month);
// The statement procedure of a template kind: 1 profit, 2 balance sheet,
// 3 cash flow; empty for others.
QString StatementProcedure(int kind);
// Its contract; none for others.
const ProcedureContract<StatementCall::CreateIn, StatementCall::CreateOut> *StatementCreationProcedure(int kind);
// What 生成报表 came to.
enum class StatementCreation { Cancelled, Created, Failed };
// 生成报表 of the statement template forms: asks for the period in its
// dialog and, on OK, runs the kind's procedure for the template of the
// master set's current row (kind 1 profit, 2 balance sheet, 3 cash flow).
// A refusal or error of the database is left in *reason.
StatementCreation CreateStatement(DataSet *templateMaster, DataSet *templateLines, int kind, QString *reason = nullptr);
// Runs the statement procedure for a template and a period; returns the
// database's refusal or error, empty when the statement was made.
QString RunStatementCreation(int kind, const QString &templateBillId, const QString &periodText);
