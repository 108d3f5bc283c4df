#pragma once

#include <QIcon>
#include <QString>

// The program's own icon (a steel I-beam), for the main window, its child
// windows and the boxes; drawn here so that no window falls back to Qt's.
QIcon programIcon();

// The program's style sheet: a field that cannot be typed into is drawn in
// the window's colour, not white like one that can.
QString programStyleSheet();
