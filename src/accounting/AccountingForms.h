#pragma once

// Makes the accounting forms openable by name and the chart of accounts a
// command of the main menu.
void registerAccountingForms();
