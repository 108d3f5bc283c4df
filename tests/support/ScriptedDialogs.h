#pragma once

#include "platform/DialogService.h"

#include <QList>

// Answers message and question boxes from a script and records them.
// Installed for its lifetime; unscripted boxes take their default button.
class ScriptedDialogs : public DialogService
{
public:
    ScriptedDialogs() { DialogService::setInstance(this); }
    ~ScriptedDialogs() override { DialogService::setInstance(nullptr); }

    // The answers for the next boxes, in order.
    void answer(DialogButton button) { m_answers.append(button); }
    void answer(std::initializer_list<DialogButton> buttons)
    {
        for (auto b : buttons)
            m_answers.append(b);
    }

    DialogButton show(const DialogRequest &request) override
    {
        shown.append(request);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return request.defaultButton;
    }

    // The files the next save-file questions choose ("" cancels); an
    // unscripted question is cancelled.
    void answerSaveFile(const QString &path) { m_files.append(path); }

    QString saveFileName(const SaveFileRequest &request) override
    {
        saveRequests.append(request);
        return m_files.isEmpty() ? QString() : m_files.takeFirst();
    }

    // The files the next open-file questions choose ("" cancels); an
    // unscripted question is cancelled.
    void answerOpenFile(const QString &path) { m_openFiles.append(path); }

    QString openFileName(const OpenFileRequest &request) override
    {
        openRequests.append(request);
        return m_openFiles.isEmpty() ? QString() : m_openFiles.takeFirst();
    }

    int count() const { return int(shown.size()); }
    const DialogRequest &last() const { return shown.last(); }
    int unusedAnswers() const { return int(m_answers.size()); }
    void clear() { shown.clear(); m_answers.clear(); }

    QList<DialogRequest> shown;
    QList<SaveFileRequest> saveRequests;
    QList<OpenFileRequest> openRequests;

private:
    QList<DialogButton> m_answers;
    QList<QString> m_files;
    QList<QString> m_openFiles;
};
