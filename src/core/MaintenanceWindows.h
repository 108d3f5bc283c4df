#pragma once

#include <QString>

class QWidget;

// The maintenance and period windows (account-set options, start of the
// books, deletion of data, cost recalculation, month-end close and its undo)
// are top-level windows that stay on top, have no window-bar button and free
// themselves when closed. Their classes are registered with FormRegistry as
// "T" + the instance name by the subsystems that build them.

// Shows the window of that instance name: created once, shown and brought to
// the front when it exists. An unregistered class refuses as not available,
// naming functionName.
QWidget *OpenStayOnTopWindow(const QString &instanceName, const QString &functionName);

// The existing window of that instance name (not one closed and waiting to
// be freed), or nullptr.
QWidget *FindStayOnTopWindow(const QString &instanceName);
