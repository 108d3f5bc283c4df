#pragma once

// Registers the cost recalculation, the month-end close and its undo as
// the main menu opens them (stay-on-top windows, one of each).
void registerMonthEndWindows();
