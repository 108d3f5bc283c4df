#pragma once

#include <QIcon>
#include <QString>

// The program's own icon (a steel I-beam), for the main window, its child
// windows and the boxes; drawn here so that no window falls back to Qt's.
QIcon programIcon();

class QApplication;
class QWidget;

// The program's style sheet: a field that cannot be typed into is drawn in
// the window's colour, not white like one that can.
QString programStyleSheet();
// Sets the style sheet on the application (or on one window) and keeps each
// field's colour in step as it becomes read-only or editable.
void applyProgramLook(QApplication &application);
void applyProgramLook(QWidget &window);
