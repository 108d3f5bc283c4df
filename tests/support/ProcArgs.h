#pragma once

#include "platform/ProcedureHost.h"

// Arguments of a procedure call by name, their types left to its contract.
inline ProcParam input(const char *name, const QVariant &value)
{
    return {QLatin1String(name), ParamDirection::Input, QMetaType::UnknownType, 0, value};
}

inline ProcParam output(const char *name)
{
    return {QLatin1String(name), ParamDirection::Output, QMetaType::UnknownType, 0, {}};
}
