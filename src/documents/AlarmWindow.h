#pragma once

#include <QDialog>

#include <functional>

class DataGrid;
class QHBoxLayout;
class QPushButton;
class StoredProc;

// A small stay-on-top alarm window: the list a database procedure gives,
// loaded when the window shows, and a row of buttons. A list that comes
// back empty closes the window at once, so an empty alarm never stays on
// the screen. Closed, the window frees itself.
class AlarmWindow : public QDialog
{
    Q_OBJECT
public:
    AlarmWindow(const QString &caption, const QString &procedure, QWidget *parent = nullptr);

    StoredProc *ADOStoredProc1 = nullptr;
    DataGrid *DetailGrid = nullptr;

    // Shown modally; the window is gone when this returns. Tests replace
    // the modal loop here.
    static std::function<void(AlarmWindow &)> execHook;
    void execModal();

protected:
    QPushButton *addButton(const char *name, const QString &caption, const std::function<void()> &action);
    // Runs the procedure with the inputs `setInputs` writes, the grid
    // disabled meanwhile and enabled again also when the call fails. A
    // failure reaches the application's error box and the window stays.
    void load(const std::function<void()> &setInputs);
    // Runs a job with the grid disabled meanwhile.
    void withGridDisabled(const std::function<void()> &job);
    void showEvent(QShowEvent *event) override;
    // The load of a show.
    virtual void loadOnShow() = 0;

    QHBoxLayout *buttons = nullptr;

private:
    bool m_centred = false;
};
