#pragma once

#include "platform/DataSetCells.h"
#include "platform/ProcedureHost.h"

#include <cstddef>
#include <functional>

// A procedure's rows worked out whole before the first is handed over (a
// summary that totals every row for its footers), written into cells as
// they are asked for: those a caller wants at once (RowSet::firstRows) go
// into the result, the rest into RowSet::rest, read behind them. Row `at`
// of `count` is written by `write`, which ends it.
using WriteHeldRow = std::function<void(DataSetCells::RowWriter &out, std::size_t at)>;
void handOverRows(RowSet &rows, int firstRows, std::size_t count, WriteHeldRow write);
