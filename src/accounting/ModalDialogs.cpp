/*
 * Runs a dialog through one replaceable function held in a local static, or through exec() when
 * that is empty.
 */
#include "ModalDialogs.h"

#include <QDialog>

namespace {
ModalDialogs::Runner &current()
{
    static ModalDialogs::Runner runner;
    return runner;
}
} // namespace

int ModalDialogs::run(QDialog &dialog)
{
    return current() ? current()(dialog) : dialog.exec();
}

ModalDialogs::Runner ModalDialogs::setRunner(Runner runner)
{
    return std::exchange(current(), std::move(runner));
}
