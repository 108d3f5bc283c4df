#pragma once

#include "core/StockBooksWindows.h"

class QLabel;
class StoredProc;

// A window of the stock month-end: its notice, the current stock period in
// bold, and one procedure run on that period. After a success the session
// takes the period again and the window closes; after a failure it stays.
class StockPeriodWindow : public StockBookWindow
{
    Q_OBJECT
public:
    StockPeriodWindow(const QString &caption, const QStringList &notice, const QString &procedure,
                      QWidget *parent = nullptr);

    QLabel *lblPeriod = nullptr;
    StoredProc *proc = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Readies the procedure for the session period (prepare), runs it in
    // the wait window, then judge reads the outputs. An exception in either
    // shows exceptionText and the window stays.
    void execute(const std::function<void(const QString &period)> &prepare, const QString &waitText,
                 const QString &exceptionText, const std::function<void()> &judge);
    // The success box, the period reloaded, the window closed.
    void finish(const QString &successText);
};

// Fills the cost prices of the period's outgoing bills again.
class TFrmSTORE_Calculate_Aprice : public StockPeriodWindow
{
    Q_OBJECT
public:
    explicit TFrmSTORE_Calculate_Aprice(QWidget *parent = nullptr);

protected:
    void run() override;
};
