#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the accounting forms runs through here, so tests can
// fill and close a dialog instead of waiting on a modal loop.
namespace ModalDialogs {

using Runner = std::function<int(QDialog &)>;

// QDialog::exec() unless a runner is installed.
int run(QDialog &dialog);
// Installs a runner; an empty one restores exec(). Returns the previous one.
Runner setRunner(Runner runner);

} // namespace ModalDialogs
