#pragma once

#include <QWidget>

class QMdiArea;
class WindowBar;

// Where child forms live: the main window's MDI area and its window bar.
// The main window installs both; a form made without them is a plain window
// without a button.
class MdiHost
{
public:
    // Also wires the bar and the area together: activating a child presses
    // its button, pressing a button brings its child to the front.
    static void install(QMdiArea *area, WindowBar *bar);
    static QMdiArea *area();
    static WindowBar *bar();
};

// The base of every child form: a window-bar button from creation to
// destruction, pressed whenever the form is activated, and the user's rights
// applied to its controls whenever it is shown. Forms free themselves when
// closed.
class TFormRoot : public QWidget
{
    Q_OBJECT
public:
    explicit TFormRoot(QWidget *parent = nullptr);

    // Asked before the form goes away, by its own close, by the main window's
    // exit and by an opening of the same form by name. A form with unsaved
    // changes asks its save question here and returns false when the user
    // cancels. The base form has nothing to lose.
    virtual bool canCloseWithoutLoss();

    // Closes the form with its MDI frame; false when the form refused.
    bool closeForm();
    // Closed and waiting to be freed: no longer counts as open.
    bool isClosing() const { return m_closing; }

    // Presses the form's window-bar button.
    void FormActivate();

protected:
    // Runs on every show. The base applies the user's rights to the form.
    virtual void FormShow();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closing = false;
};
