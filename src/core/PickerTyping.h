#pragma once

#include <QString>

// Text the user typed into a picker field to open its picker. While a
// PickerTyping lives, the next picker run hands the text to a dialog that
// can start filtered by it (one deriving PickTypedStart).
class PickerTyping
{
public:
    explicit PickerTyping(const QString &typed);
    ~PickerTyping();
    PickerTyping(const PickerTyping &) = delete;
    PickerTyping &operator=(const PickerTyping &) = delete;
    // The text once, then empty.
    static QString take();
};

// A pick dialog with a filter that can start from the typed text.
class PickTypedStart
{
public:
    virtual ~PickTypedStart() = default;
    virtual void startWith(const QString &typed) = 0;
};
