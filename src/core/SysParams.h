#pragma once

#include "platform/Decimal.h"

#include <QString>

// Account-set settings, read from the database on every call (nothing is
// cached) through the data module's scratch query `qryTemp`. The scratch
// query is shared: do not call these while another user has it open.
// Database errors go on to the caller.

// ACCINFO (the row whose GUID is '0001'); 0 / false when there is no row.
int IsAccountStarted();             // stock books started: 1
bool IsCostRecalcPending();         // remind to recalculate costs before exit
int GetStoreCostingMode();          // costs per warehouse: 1
Decimal GetPurchaseTaxRate();
Decimal ReadSalesPriceSetting();
Decimal GetSalesTaxRate();
int IsFinanceStarted();             // finance books started: not 0
// "1.8" when VERSION is null, empty when there is no row.
QString GetDbVersion();

// accoptions; empty when there is no row.
QString GetCurrentPeriod();         // YYYYMM
QString GetCurrentCWPeriod();       // YYYYMM
QString GetBillNoFlag();
QString GetMainPicture();
QString GetWeightLimitAlarm();
QString GetMinPriceAlarm();
QString GetStockCheckByQty();

// "DANWEINAME", "ADDRESSPHONE" (ACCINFO), "cGroupID", "cGroupName" (DanWei);
// any other key gives two blanks.
QString GetAccInfoText(const QString &Key);

// True when `Table` has a row whose `Field` equals Value (bound) and whose
// first column is not null; Condition is appended as given (" AND ...").
// Never raises: an error counts as no row.
bool RecordExists(const QString &Table, const QString &Field, const QString &Value,
                  const QString &Condition = QString());
