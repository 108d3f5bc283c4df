#pragma once

#include "core/UFormRootP.h"
#include "platform/DataSet.h"

#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

struct BillKind;
class BillFrame;
class DataGrid;
class DataSet;
class DataSource;
class Field;
class QDateEdit;
class QLabel;
class QAction;
class QBoxLayout;
class QLineEdit;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class Report;
class TDBOperation;

// One field of a bill's header as data: the frame builds its caption and
// control bound to the master, and enables it only while the bill is edited.
struct HeaderField
{
    enum Kind {
        Edit,       // typed into the field
        Shown,      // read-only
        Date,
        Lookup,     // a drop-down over `list`: `key` is written, `display` shown
        Picked,     // read-only; the "..." in the field runs `pick`
        Check,      // a box captioned `caption`: ticked writes 1, else 0
        Flag,       // a box the bill's commands set: never ticked by hand
    };
    QString caption;
    const char *name = "";      // the control's object name
    QString field;
    Kind kind = Edit;
    std::function<DataSet *()> list;
    QString key;
    QString display;
    // Lookup: a "..." button after the drop-down (named `pickButton`) runs
    // it; Picked: the field's own. Runs only while the bill is edited.
    std::function<void(BillFrame &)> pick;
    const char *pickButton = "";
    int minimumWidth = 0;
    // Disabled while the bill is browsed; else only its picker waits for editing.
    bool greyedWhileBrowsing = true;

    static HeaderField of(Kind kind, QString caption, const char *name, QString field);
    static HeaderField edit(QString c, const char *name, QString f) { return of(Edit, std::move(c), name, std::move(f)); }
    static HeaderField shown(QString c, const char *name, QString f) { return of(Shown, std::move(c), name, std::move(f)); }
    static HeaderField date(QString c, const char *name, QString f) { return of(Date, std::move(c), name, std::move(f)); }
    static HeaderField check(QString c, const char *name, QString f) { return of(Check, std::move(c), name, std::move(f)); }
    static HeaderField flag(QString c, const char *name, QString f) { return of(Flag, std::move(c), name, std::move(f)); }
    // A name written by a picker: `pick` runs from the field's "..." while
    // the bill is edited.
    static HeaderField picked(QString caption, const char *name, QString field, std::function<void(BillFrame &)> pick);
    static HeaderField lookup(QString caption, const char *name, QString field, std::function<DataSet *()> list,
                              QString key, QString display, int minimumWidth = 120);
    // The partner of CLIENTID from the client view, with its picker; the
    // master's ClientFlag follows the choice.
    static HeaderField client(QString caption, const char *name, const char *pickButton);
    // BUMENNAME through the department picker (BUMENID written).
    static HeaderField department(const char *name = "wwDBComboDlg1");
};

// The code of the kind a form class opens: its catalogue row names the
// form (TFormXSCKBILL opens the row of FormXSCKBILL), so a declaration takes
// its row by its class.
int billTypeOfForm(const char *className);
template <class Form>
int billTypeOf()
{
    return billTypeOfForm(Form::staticMetaObject.className());
}

// What every bill family stands on: the master and line datasets, the bill
// engine over them, the report, the toolbar with the standard commands and
// the eight hooks. A form changes behaviour through the named steps below;
// the frame runs them from the datasets' events and from the commands, so
// no form chains an event or rewires a command.
class BillFrame : public TFormRoot
{
    Q_OBJECT
public:
    // The control built for a header field of that object name; null for none.
    QWidget *headerWidget(const char *name) const { return m_headerWidgets.value(QByteArray(name)); }
    // The caption shown before the control of that name; null for none.
    QLabel *headerLabel(const char *name) const { return m_headerLabels.value(QByteArray(name)); }
    BillFrame(const QString &masterTable, const QString &detailTable, QWidget *parent = nullptr);
    ~BillFrame() override;

    // The bill kind of the master table; null for a table outside the
    // catalogue.
    const BillKind *kind() const { return m_kind; }

    // --- hooks, in their slot order ---
    virtual void BeforeSaveBill() {}
    virtual void SpareHookA() {}
    virtual void SpareHookB() {}
    virtual void ConfirmTallyBill();
    virtual void BeforeDeleteBill() {}
    virtual void BeforeDeleteLine() {}
    virtual void BeforeEditBill() {}
    virtual void SpareHookC() {}

    // --- commands ---
    virtual void ActionFirstExecute();
    virtual void ActionPriorExecute();
    virtual void ActionNextExecute();
    virtual void ActionLastExecute();
    virtual void ActionNewExecute();
    virtual void ActionEditExecute();
    virtual void ActionDeleteExecute();
    virtual void ActionCancelExecute();
    virtual void ActionPostExecute();           // 保存
    virtual void ActionAccountExecute();        // 记帐, Ctrl+J
    virtual void ToolButton2Click();            // 取消记帐, Ctrl+Q
    // 打印: the template named after the master table; a bill with several
    // formats offers each from the button's menu.
    void ToolButtonPRINTClick() { print(0, true); }
    void ToolButtonPrintStyleClick() { print(1, false); }
    void ToolButtonSETCOLClick();
    void ButtonADDClick();
    void ButtonDELClick();

    // The grid footers from the current lines.
    virtual void UpdateFooters() {}
    // Loads print format `format` (1, 2...; 0 the plain template) with its
    // variables.
    Report &preparePrint(int format, bool preview = true);

    // The partner dialog for the master's CLIENTID, while editing; the
    // dialog sets the flag itself.
    void pickClient();

    // Closing must not drop a bill being entered without asking.
    bool canCloseWithoutLoss() override;
    void FormShow() override;

    // --- components (names are the engine's contract) ---
    DataSet *qryMaster;
    DataSet *qryDetail;
    DataSource *dsMaster;
    DataSource *dsDetail;
    TDBOperation *DBOperation1;
    Report *AcReport_BILL_DOUBLE;
    QToolBar *ToolBar1;
    QLabel *Label3;
    int EditFlag = 0;                   // 1 while a saved bill is edited

protected:
    // --- named steps ---
    // Before a new bill's row exists: what may fail (drawing keys) fails
    // here without adding a row.
    virtual void beforeNewBill() {}
    // A new bill's row and a new line's row, after the frame's defaults.
    virtual void newBill(DataSet &) {}
    virtual void newLine(DataSet &) {}
    // The item's data a line of goods shows (copied from the goods look-up).
    static const QList<CalculatedField> &goodsItemFields();
    // The lines of the current bill by ITEMNO: the query of a family's
    // lines when the declaration gives none.
    static QString linesSql(const QString &table);
    // Values a new line takes after newLine().
    void setLineDefaults(QList<std::pair<QString, QVariant>> defaults) { m_lineDefaults = std::move(defaults); }
    // True while a new line takes its defaults.
    bool fillingNewLine() const { return m_inNewLine; }
    // The goods of the current line changed.
    virtual void goodsChanged() {}
    // One of watchedLineFields() changed.
    virtual QStringList watchedLineFields() const { return {}; }
    virtual void lineFieldChanged(Field &) {}
    // A line was posted into the bill.
    virtual void linePosted() {}
    // The lines were opened or re-read.
    virtual void linesOpened() {}
    // The master went into or out of editing.
    virtual void editingChanged(bool) {}
    // Questions before the posting; throws SilentAbort to stop it.
    virtual void beforePosting() {}
    // Checks of the family before the engine posts (after the frame's).
    virtual void checkPosting() {}
    // The family's save of the bill (the engine's save of its shape).
    virtual void saveBill();
    // What is still being typed is written into the bill before a save.
    virtual void commitTyping() {}
    // The print variables of the bill.
    virtual void printVariables(Report &, bool) {}
    // The print formats a bill has; with more than one, the print and
    // print-setup commands offer each. Set before the toolbar is built.
    int printFormats() const { return m_printFormats; }
    void setPrintFormats(int formats) { m_printFormats = formats; }
    // The template file of a format: the master table's name, with the
    // format's number appended when the bill has several (0: without).
    virtual QString printTemplate(int format) const;

    // --- building ---
    // The toolbar: navigation and edit commands, the family's posting
    // tools, print and setup, the family's browse tools, close.
    void buildToolBar();
    // 记帐 (Ctrl+J) and 取消记帐 (Ctrl+Q) unless the family has its own.
    virtual void addPostingTools();
    virtual void addBrowseTools() {}
    // Hides a command by its button's name.
    void hideTool(const char *button);
    // A tool of the form's own, right after the tool (or named separator:
    // "ToolSeparatorClose" before 关闭) named `after`.
    QToolButton *addTool(const char *after, const char *button, const char *actionName, const QString &caption,
                         std::function<void()> command);
    // Shows a tool the family laid out hidden under the form's caption for it.
    void showTool(const char *button, const QString &caption);
    // --- the header ---
    // A control that is usable only while the bill is edited (from the next
    // change of state on).
    void addHeaderEditor(QWidget *editor);
    // The control of one header field (its caption left to the caller),
    // enabled as the bill's state is.
    QWidget *headerControl(QWidget *parent, const HeaderField &field);
    // The print variables of the line totals as the grid's footers show
    // them (the weight only for the preview), and the amounts in words.
    void setLineTotalVariables(Report &report, bool preview, const std::function<QString(const char *)> &footer);
    void setAmountsInWords(Report &report);
    // Captions and controls of the fields, in order, into the row.
    void addHeaderFields(QWidget *parent, QBoxLayout *row, const QList<HeaderField> &fields);
    // Rows of fields one under the other, stretched across the panel's
    // layout; returns the rows.
    QList<QBoxLayout *> addHeaderRows(QWidget *panel, const QList<QList<HeaderField>> &rows);
    // The top of a bill without column layouts: the toolbar without column
    // set-up, export and Ctrl+P (its print buttons print), then the title
    // row with date, number and posting state. Returns date and number.
    std::pair<QDateEdit *, QLineEdit *> buildPlainBillTop(QVBoxLayout *root, const QString &title);
    // The title row (Panel4): the bill's name large in Label3, then date,
    // number and posting state.
    struct TitleRow
    {
        QWidget *panel;
        QDateEdit *date;
        QLineEdit *number;
        QLabel *state;
    };
    TitleRow buildTitleRow(QWidget *parent, const QString &caption);
    // The read-only list of the bills (DetailGrid) over the master rows.
    DataGrid *buildBillList(QWidget *parent, const QStringList &columns);
    // The same alone on a panel of its own (PanelBILLM), for the forms that
    // show and hide the list; `grid` receives the list.
    QWidget *buildBillListPanel(QWidget *parent, const QStringList &columns, DataGrid *&grid);
    // The master's ClientFlag follows a client chosen from its drop-down:
    // kept while the client has a row under it, else the flag of the
    // client's first row (a vendor acting as client keeps 1).
    void followClientFlag();
    QToolButton *tool(const char *button, const char *actionName, const QString &caption, const QKeySequence &key,
                      std::function<void()> command);
    // Engine settings and dataset events every bill shares.
    void bindFrame();
    // The datasets' auto-edit, the header editors and the title's colour
    // follow the master's state, then editingChanged().
    void showEditingState();
    // Opens the bill's datasets (master, lines, sub-lines) on the texts the
    // opening window handed over, or on the family's own where it handed
    // none; a text asking for :YYYYMM gets the current period. Returns the
    // texts opened.
    QStringList openBill(const QList<std::pair<DataSet *, QString>> &ownTexts);

private:
    void renumberIfTaken();
    void clientChosen();
    void print(int format, bool preview);
    void watchLines(DataSet &lines);
    static void showRatesAsPercent(DataSet &lines);
    template<typename Step> void guarded(bool &busy, Step step);

    const BillKind *m_kind = nullptr;
    bool m_inLinePosted = false;
    bool m_inNewLine = false;
    bool m_wasEditing = false;
    bool m_pickingClient = false;
    int m_printFormats = 1;
    QHash<QByteArray, QAction *> m_tools;       // toolbar actions by button name
    QList<QWidget *> m_headerEditors;
    QHash<QByteArray, QWidget *> m_headerWidgets;
    QHash<QByteArray, QLabel *> m_headerLabels;
    QList<std::pair<QString, QVariant>> m_lineDefaults;
    bool m_followsClient = false;
};
