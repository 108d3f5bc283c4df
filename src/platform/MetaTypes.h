#pragma once

#include <QMetaType>

#include <algorithm>
#include <iterator>

// Whether a variant of this type holds a whole number (a bool is not one).
inline bool isWholeNumberType(int typeId)
{
    static constexpr int whole[] = {QMetaType::Int,       QMetaType::UInt,  QMetaType::LongLong,
                                    QMetaType::ULongLong, QMetaType::Short, QMetaType::UShort};
    return std::find(std::begin(whole), std::end(whole), typeId) != std::end(whole);
}
