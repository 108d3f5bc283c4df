#pragma once

#include <QSpinBox>
#include "database/stock/StockCalls.h"
#include <QStringList>
#include <QWidget>

#include <functional>

class DataSet;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StoredProc;

// The stock period of the session read again from the account set, and the
// main window's stock-period panel rewritten; the other panels stay.
void ReloadStockPeriod();

// "2016年03月" of a YYYYMM period.
QString StockPeriodText(const QString &yyyymm);

// Runs a period job; an exception is shown as the warning failureText and
// the caller's window stays open. True when the job ran through.
bool RunPeriodJob(const QString &failureText, const std::function<void()> &job);

// The small stay-on-top window of a stock-book operation: a notice, the
// window's own controls, and a row with the action button and "关闭". It is
// centred when first shown and frees itself when closed.
class StockBookWindow : public QWidget
{
    Q_OBJECT
public:
    StockBookWindow(const QString &caption, const QStringList &notice, QWidget *parent = nullptr);

    QPushButton *btnRun = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    QLabel *addLabel(const QString &text, bool bold = false);
    // The action button and "关闭", after the window's controls.
    void addButtons(const QString &runCaption);
    void showEvent(QShowEvent *event) override;
    // The action of the run button; errors reach the exception handler.
    virtual void run() = 0;

    QVBoxLayout *body = nullptr;

private:
    bool m_centred = false;
};

// The window that starts a set of books at a chosen period: year and month
// preset from the business date when shown, and the start procedure (the
// period, the business date, the success flag) run under the wait window.
class BooksStartWindow : public StockBookWindow
{
    Q_OBJECT
public:
    using StartContract = ProcedureContract<StockCall::StartIn, StockCall::StartOut>;
    BooksStartWindow(const QString &caption, const QStringList &notice, const QString &runCaption,
                     const StartContract &procedure, QWidget *parent = nullptr);

    QSpinBox *seYear = nullptr;
    QSpinBox *seMonth = nullptr;

    // YYYYMM of the spin boxes, the month with its leading zero.
    QString startPeriod() const;

protected:
    void showEvent(QShowEvent *event) override;
    // Runs the start procedure; true when it answered 1. Errors reach the caller.
    bool runStart();
    // After a start: the notice, the session's new period, and the window closes.
    void finishStart(const std::function<void()> &reloadPeriod);

    StoredProc *startProcedure = nullptr;

private:
    const StartContract &m_start;
};

// Start of the stock books at a chosen period, once the opening stock is
// posted. Afterwards the session takes the new stock period.
class TFORMSTART : public BooksStartWindow
{
    Q_OBJECT
public:
    explicit TFORMSTART(QWidget *parent = nullptr);
    ~TFORMSTART() override;

    DataSet *qryUnposted = nullptr;
    StoredProc *SM_Data_START = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void run() override;
};

// Deletion of old bills, ledgers or both up to a chosen period, to shrink
// an account set. The current period never changes.
class TFORMDELDATA : public StockBookWindow
{
    Q_OBJECT
public:
    enum Option { Bills = 1, Ledgers = 2, Both = 3 };

    explicit TFORMDELDATA(QWidget *parent = nullptr);
    ~TFORMDELDATA() override;

    QButtonGroup *rgOption = nullptr;      // ids are the Option values
    QComboBox *cbPeriod = nullptr;
    DataSet *qryPeriods = nullptr;
    StoredProc *SM_Data_DEL = nullptr;

    void setOption(Option option);

protected:
    void run() override;

private:
    void loadPeriods();
};

// Registers TFORMSTART and TFORMDELDATA as the main menu opens them.
void registerStockBooksWindows();
