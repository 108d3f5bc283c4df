#pragma once

#include <QList>
#include <QString>

class QWidget;

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { None, Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct DialogRequest
{
    DialogIcon icon = DialogIcon::None;
    QString caption;
    QString text;
    QList<DialogButton> buttons{DialogButton::Ok};
    DialogButton defaultButton = DialogButton::Ok;
};

// A save-file question. The filter pairs descriptions and patterns with
// bars: "execl file|*.xls|html file|*.html".
struct SaveFileRequest
{
    QString caption;
    QString filter;
    QString defaultSuffix;      // "xls": added when the name typed has none
    QString fileName;           // the name proposed
    QString directory;
};

// An open-file question; the filter as for saving.
struct OpenFileRequest
{
    QString caption;
    QString filter;
    QString defaultSuffix;
    QString directory;
};

// Every message and question box of the program goes through here, so tests
// can answer them from a script instead of a modal window.
class DialogService
{
public:
    virtual ~DialogService() = default;
    // Shows the box and returns the button chosen (Cancel or None when the
    // box was closed).
    virtual DialogButton show(const DialogRequest &request) = 0;
    // The file chosen, or an empty text when the dialog was cancelled.
    // Services that show no dialog cancel it.
    virtual QString saveFileName(const SaveFileRequest &request);
    // The existing file chosen, or an empty text when cancelled; services
    // that show no dialog cancel it.
    virtual QString openFileName(const OpenFileRequest &request);

    // The program's title, for boxes asked without a caption of their own.
    static QString defaultCaption();
    static void setDefaultCaption(const QString &caption);

    // The service in use: a QMessageBox one unless replaced.
    static DialogService &instance();
    // Replaces the service (tests); nullptr restores the message boxes.
    static void setInstance(DialogService *service);
};

// The real boxes.
class MessageBoxDialogService : public DialogService
{
public:
    DialogButton show(const DialogRequest &request) override;
    // A QFileDialog.
    QString saveFileName(const SaveFileRequest &request) override;
    QString openFileName(const OpenFileRequest &request) override;
};
