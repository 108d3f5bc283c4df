#pragma once

class QObject;

// What the user's rights took away (ApplySecurity): a command, menu item or
// button so marked stays away whatever path reaches it.
bool IsWithdrawn(const QObject *control);
// Refuses with the no-right warning and aborts when the control is withdrawn.
void RefuseWithdrawn(const QObject *control);
