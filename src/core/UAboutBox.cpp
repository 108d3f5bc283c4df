/*
 * Builds a frameless window of three stacked labels: the program's name, a fixed line, and the
 * version with its build stamp. The labels let mouse events through to the window, whose handlers
 * close it, and closing also deletes it.
 */
#include "UAboutBox.h"

#include "UErrorLog.h"
#include "b_Global.h"

#include <QLabel>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    // Create the window with new and keep no plain pointer to it after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // The picture: the program's name, large.
    ProgramIcon = new QLabel(ApplicationTitle(), this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    QFont font = ProgramIcon->font();
    // Grows from the inherited size, so a 9-point font becomes 17 points.
    font.setPointSize(font.pointSize() + 8);
    font.setBold(true);
    ProgramIcon->setFont(font);
    ProgramIcon->setMinimumSize(420, 160);
    // Clicks on the labels reach the window.
    ProgramIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label1 = new QLabel(QStringLiteral("支持单机、网络、远程"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Version = new QLabel(QStringLiteral("版本：") + GetAppVersion() + QStringLiteral(" SQL XP") + GetBuildStamp(), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgramIcon);
    layout->addWidget(Label1);
    layout->addWidget(Version);
    setStyleSheet(QStringLiteral("TAboutBox { border: 1px solid palette(dark); }"));
}

void TAboutBox::mousePressEvent(QMouseEvent *)
{
    close();
}

// Qt delivers the second press of a double click as this event, not as another mousePressEvent.
void TAboutBox::mouseDoubleClickEvent(QMouseEvent *)
{
    close();
}
