#pragma once

class ProcedureRegistry;

// Keys of rows, visible codes of new steel items, bill numbers and the
// parent of a goods-category code: GETKEYVALUE, GETKEYVALUE00, GETKEYVALUE4,
// GETKEYCodeKEYVALUE, GET_BILL_NO, Check_BILL_NO, GET_GoodsTypeNew_PrevNO.
void registerKeyProcedures(ProcedureRegistry &registry);
