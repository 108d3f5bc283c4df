#pragma once

#include "platform/DialogService.h"

#include <QString>

#include <memory>

// The caption of every message box of the system.
QString ApplicationTitle();

// Message and question boxes of the system, through the dialog service.
class TAccessDialog
{
public:
    void ShowWarning(const QString &text);
    void ShowError(const QString &text);
    void ShowInformation(const QString &text);
    // kind 0 exclamation, 1 error, 2 information, anything else no icon.
    void ShowMsgBox(const QString &text, int kind);
    // true for Yes; No is the default button.
    bool AskYesNo(const QString &text, const QString &caption);
    // 0 Yes, 1 No, 2 Cancel (also when the box is closed); No is the default.
    int AskYesNoCancel(const QString &text, const QString &caption);
};

// The one global helper object: the message boxes and the three texts that
// hand queries to a form opened by name ("1=1": nothing handed over).
class TGlobal
{
public:
    TAccessDialog Dialog;
    QString OpenMasterSQL;
    QString OpenDetailSQL;
    QString OpenSubDetailSQL;
};

// Created by TDMSystem at start-up and freed after every window. Tests
// make their own with GlobalScope.
extern TGlobal *Global;

class GlobalScope
{
public:
    GlobalScope();
    ~GlobalScope();
    GlobalScope(const GlobalScope &) = delete;
    GlobalScope &operator=(const GlobalScope &) = delete;

private:
    std::unique_ptr<TGlobal> m_global;
    TGlobal *m_previous;
};

// Shows a notice and ends the current command silently.
[[noreturn]] void AbortWithWarning(const QString &text);
