#pragma once

#include "ProcedureContract.h"

namespace SystemCall {

// UPDATE_DATA: the hook for data repairs after an upgrade, run when the
// main window is shown.
inline const ProcedureContract<> UpdateData{"UPDATE_DATA", {}};

// DANJuXiaoShu_SET: the decimals of quantities and of weights on bills,
// as texts of whole numbers from 0 to 10.
struct DecimalsIn
{
    QString pieces;
    QString weights;
};
inline const ProcedureContract<DecimalsIn> BillDecimals{
    "DANJuXiaoShu_SET", {in("@UNITQTY_XS", &DecimalsIn::pieces, 10), in("@QUANTITY_XS", &DecimalsIn::weights, 10)}};

} // namespace SystemCall
