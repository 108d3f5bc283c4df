#include "database/Procedures.h"
#include "platform/ChineseUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The tests see the program's language, locale and font.
    ChineseUi::install();
    installProcedures();
    testing::InitGoogleTest(&argc, argv);

    // A modal window that a test leaves waiting would hang the suite: close
    // it and fail the test instead. Waiting is running its own event loop;
    // a modal window a test shows while it hands events on itself is not
    // waiting (a loaded machine let this tick land there).
    QTimer watchdog;
    watchdog.setInterval(500);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || QThread::currentThread()->loopLevel() == 0)
            return;
        ADD_FAILURE() << "a modal window was left waiting: " << modal->windowTitle().toStdString();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watchdog.start();
    return RUN_ALL_TESTS();
}
