#pragma once

// Enter moves on to the next field in every window. While at least one
// EnterAsTab object lives (the login window, the main window), each Enter
// key press is followed by a Tab press to whatever has the focus once the
// Enter is done. The Enter itself still reaches its control, so multi-line
// editors, grids and a focused button see it too; only in a dialog is an
// Enter typed into a field kept from the dialog's default button, which
// then acts on a deliberate Enter on it alone, except in the dialog's last
// field, where nothing is left to fill and Enter presses the default
// button. A widget with OwnEnterProperty set (or inside one) gets its Enter
// untouched.
class EnterAsTab
{
public:
    static constexpr const char *OwnEnterProperty = "norvikOwnEnter";

    EnterAsTab();
    ~EnterAsTab();
    EnterAsTab(const EnterAsTab &) = delete;
    EnterAsTab &operator=(const EnterAsTab &) = delete;
};
