#pragma once

#include "core/FormRegistry.h"

// The table the accounting forms declared with their class are in.
inline constexpr char AccountingFormTable[] = "accounting";

// Makes the accounting forms openable by name and the chart of accounts a
// command of the main menu.
void registerAccountingForms();
