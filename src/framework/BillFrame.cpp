/*
 * Runs a bill form over two datasets: qryMaster holds the bill headers and qryDetail the lines of
 * the current bill. The constructor creates the parts, bindFrame connects their events, and
 * openBill sets the query texts and opens them. The builders make the toolbar, title and header
 * controls, with ToolBar1 and Label3 null until buildToolBar and buildTitleRow have run. Commands
 * pass through the form's own checks and then to DBOperation1, whose NeedSaveFlag tells whether a
 * bill is still unsaved. EditFlag separates a new bill (0) from a stored one being changed (1),
 * and showEditingState brings the controls in line with the state of qryMaster.
 */
#include "BillFrame.h"

#include "BillFormBuilder.h"
#include "DBOperation.h"

#include "UFormSingleTable.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

// Formats 1 to 9 are written as a Chinese numeral, others as plain digits: 2 takes the character
// at index 1, 二, while 10 is past the end of the string and gives "10".
QString formatNumber(int format)
{
    static const QString numbers = QStringLiteral("一二三四五六七八九");
    return format >= 1 && format <= numbers.size() ? numbers.mid(format - 1, 1) : QString::number(format);
}

} // namespace

// The list is built on the first call and returned by reference, so callers share one copy that
// lives as long as the program.
const QList<CalculatedField> &BillFrame::goodsItemFields()
{
    static const QList<CalculatedField> fields = {
    {QStringLiteral("STORENAME"), FieldType::String},     {QStringLiteral("LLZhongLiang"), FieldType::Float, 6},
    {QStringLiteral("GoodsCode"), FieldType::String},     {QStringLiteral("GOODSNAME"), FieldType::String},
    {QStringLiteral("SPECNAME"), FieldType::String},      {QStringLiteral("UNIT"), FieldType::String},
    {QStringLiteral("MODELNAME"), FieldType::String},     {QStringLiteral("MAKEAREA"), FieldType::String},
    {QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer}, {QStringLiteral("LSRATE"), FieldType::Float, 6},
    {QStringLiteral("Unit1"), FieldType::String},         {QStringLiteral("Rate1"), FieldType::Float, 6},
    {QStringLiteral("MAXRate"), FieldType::Float, 6},        {QStringLiteral("MINRate"), FieldType::Float, 6},
    {QStringLiteral("DMAXPPRICE"), FieldType::Float, 4},     {QStringLiteral("DMINSPRICE"), FieldType::Float, 4},
    {QStringLiteral("MQTYMAXPPRICE"), FieldType::Float, 4},  {QStringLiteral("MQTYMINSPRICE"), FieldType::Float, 4},
    {QStringLiteral("USERNAME1"), FieldType::String},     {QStringLiteral("USERNAME2"), FieldType::String},
    {QStringLiteral("ChangDu"), FieldType::String},
    };
    return fields;
}

// The table name is pasted in because an SQL parameter cannot stand for a table; BILLID stays a
// parameter, so the same text serves whichever bill is current. ITEMNO gives the line order and is
// also the update key bindFrame sets for the lines.
QString BillFrame::linesSql(const QString &table)
{
    return QStringLiteral(" select * from %1 where BILLID=:BILLID ORDER BY ITEMNO").arg(table);
}

// --- header fields ---

HeaderField HeaderField::of(Kind kind, QString caption, const char *name, QString field)
{
    HeaderField f;
    f.kind = kind;
    f.caption = std::move(caption);
    f.name = name;
    f.field = std::move(field);
    return f;
}

// Starts as a plain edit and then changes kind, so headerControl makes the edit read-only and adds
// a picker button: the value comes from `pick`, not from typing.
HeaderField HeaderField::picked(QString caption, const char *name, QString field, std::function<void(BillFrame &)> pick)
{
    HeaderField f = edit(std::move(caption), name, std::move(field));
    f.kind = Picked;
    f.pick = std::move(pick);
    return f;
}

// `list` is a function, not a dataset, so the dataset is looked up when headerControl builds the
// combo and not when the field is described.
HeaderField HeaderField::lookup(QString caption, const char *name, QString field, std::function<DataSet *()> list,
                                QString key, QString display, int minimumWidth)
{
    HeaderField f = edit(std::move(caption), name, std::move(field));
    f.kind = Lookup;
    f.list = std::move(list);
    f.key = std::move(key);
    f.display = std::move(display);
    f.minimumWidth = minimumWidth;
    return f;
}

// A lookup on CLIENTID that also has a pick. That pair makes headerControl keep the partner flag
// in step through followClientFlag, and makes addHeaderFields put a "..." button behind the combo.
// Without DmData the combo gets no list.
HeaderField HeaderField::client(QString caption, const char *name, const char *pickButton)
{
    HeaderField f = lookup(std::move(caption), name, QStringLiteral("CLIENTID"),
                           [] { return DmData ? DmData->LOOK_VIEWCLIENT : nullptr; }, QStringLiteral("CLIENTID"),
                           QStringLiteral("NAME"), 160);
    f.pick = [](BillFrame &form) { form.pickClient(); };
    f.pickButton = pickButton;
    return f;
}

// Shows BUMENNAME while the picker is pointed at BUMENID. The field is not greyed while browsing,
// so it never enters m_headerEditors; the picker still does nothing then, because headerControl
// checks that the master is being edited.
HeaderField HeaderField::department(const char *name)
{
    HeaderField f = shown(QStringLiteral("部  门："), name, QStringLiteral("BUMENNAME"));
    f.kind = Picked;
    f.pick = [](BillFrame &form) { SelectBumen(form.qryMaster, QStringLiteral("BUMENID")); };
    f.greyedWhileBrowsing = false;
    return f;
}

// The first letter of the class name is dropped before the search, so "TFormRoot" would be looked
// up as "FormRoot". An unknown form stops at the assertion in a debug build and gives 0 where
// assertions are compiled out.
int billTypeOfForm(const char *className)
{
    const BillKind *kind = BillKinds::byForm(QString::fromLatin1(className).mid(1));
    Q_ASSERT(kind);
    return kind ? kind->code : 0;
}

// The datasets, sources, operation object and report have the form as their Qt parent and go with
// it. m_kind is null for a master table BillKinds does not know, so it must be tested before use.
// No events are connected here; that is left to bindFrame.
BillFrame::BillFrame(const QString &masterTable, const QString &detailTable, QWidget *parent)
    : TFormRoot(parent),
      qryMaster(new DataSet(this)),
      qryDetail(new DataSet(this)),
      dsMaster(new DataSource(qryMaster, this)),
      dsDetail(new DataSource(qryDetail, this)),
      DBOperation1(new TDBOperation(this)),
      AcReport_BILL_DOUBLE(new Report(this)),
      ToolBar1(nullptr),
      Label3(nullptr),
      m_kind(BillKinds::byMaster(masterTable))
{
    qryMaster->setObjectName(QStringLiteral("qryMaster"));
    qryDetail->setObjectName(QStringLiteral("qryDetail"));
    dsMaster->setObjectName(QStringLiteral("dsMaster"));
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    DBOperation1->setObjectName(QStringLiteral("DBOperation1"));
    DBOperation1->MasterTableName = masterTable;
    DBOperation1->DetailTableName = detailTable;
    // The report knows the two datasets by these names, so a change here has to be matched
    // wherever a template refers to them.
    AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据主表"), qryMaster);
    AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据从表"), qryDetail);
}

BillFrame::~BillFrame() = default;

// Must run before openBill: the connection, the update keys, the master link and the event
// handlers are set here. Most handlers only forward to methods of the form, so a form changes its
// behaviour in those methods and not by replacing the handlers.
void BillFrame::bindFrame()
{
    TDBOperation &e = *DBOperation1;
    e.mDataSet = qryMaster;
    e.dDataSet = qryDetail;
    e.AConnection = DmData ? DmData->cntRemote : nullptr;
    e.mKeyFieldName = QStringLiteral("BILLID");
    e.ProgName = QStringLiteral("NORVIKXP");
    e.FORMCOM = this;
    e.USERNAME = SystemInfo.LoginUserName;
    // Yes in the unsaved-changes question saves with the form's checks.
    e.setSaveHandler([this] { ActionPostExecute(); });
    // Runs before the write, so a number that has been taken is replaced in the row before the row
    // is stored.
    e.setBeforeWriteHandler([this] { renumberIfTaken(); });
    for (DataSet *ds : {qryMaster, qryDetail}) {
        ds->setWriteMode(WriteMode::Cached);
        ds->setConnection(e.AConnection);
    }
    qryMaster->setUpdateTable(e.MasterTableName, {QStringLiteral("BILLID")});
    qryDetail->setUpdateTable(e.DetailTableName, {QStringLiteral("ITEMNO")});
    qryDetail->setMasterSource(dsMaster);

    qryMaster->beforeInsert = [this](DataSet &) { beforeNewBill(); };
    qryMaster->afterInsert = [this](DataSet &ds) { newBill(ds); };
    qryDetail->afterInsert = [this](DataSet &ds) {
        // If newLine itself inserts a line, the nested event is dropped by the flag instead of
        // starting the same work again.
        guarded(m_inNewLine, [this, &ds] {
            newLine(ds);
            // Applied after newLine, so a default here wins over a value newLine gave the same
            // field. Defaults for fields the lines do not have are skipped.
            for (const auto &[field, value] : std::as_const(m_lineDefaults))
                setIfPresent(ds, field, value);
        });
    };
    // linePosted may change and post a line itself; the flag keeps that second post from calling
    // it again without end.
    qryDetail->afterPost = [this](DataSet &) { guarded(m_inLinePosted, [this] { linePosted(); }); };
    // Change handlers and display formats sit on the field objects, so they are set again after
    // each opening. linesOpened comes last and finds the fields already prepared.
    qryDetail->afterOpen = [this](DataSet &ds) {
        watchLines(ds);
        showRatesAsPercent(ds);
        linesOpened();
    };
    // This copies the handler as it stands now. A form that later replaces afterOpen has to
    // replace afterRefresh as well, or a refresh still runs this one.
    qryDetail->afterRefresh = qryDetail->afterOpen;
    // The totals follow the line being typed, not only the lines saved.
    connect(qryDetail, &DataSet::recordChanged, this, [this](Field *field) {
        // Notices without a field, and those that arrive while no line is being edited, are left
        // to the scroll, refresh and dataChanged handlers below.
        if (field && qryDetail->isEditing())
            runGuarded([this] { UpdateFooters(); });
    });
    qryMaster->afterScroll = [this](DataSet &) { UpdateFooters(); };
    qryMaster->afterRefresh = [this](DataSet &) { UpdateFooters(); };
    connect(dsMaster, &DataSource::stateChanged, this, [this] { showEditingState(); });
    connect(dsMaster, &DataSource::dataChanged, this, [this] {
        // While either dataset is being edited this stays quiet; the totals then follow
        // recordChanged above and the commands that update the footers themselves.
        if (!qryMaster->isEditing() && !qryDetail->isEditing())
            UpdateFooters();
    });
}

namespace {
void focusHeader(QWidget *form);
} // namespace

// Called on state changes of the master and once by openBill. With auto edit off while browsing,
// typing into a bound control does not put a row into edit; the user has to begin with the new or
// edit command.
void BillFrame::showEditingState()
{
    const bool editing = qryMaster->isEditing();
    dsMaster->setAutoEdit(editing);
    dsDetail->setAutoEdit(editing);
    for (QWidget *w : std::as_const(m_headerEditors))
        w->setEnabled(editing);
    // Once its fields are enabled, a bill begun or opened for change by any
    // family's command is typed from its number on, unless the keyboard is
    // already in one of its typing fields (a pressed button that went grey
    // hands the focus to the bill list, which is no place to type).
    if (editing && !m_wasEditing) {
        QWidget *typing = QApplication::focusWidget();
        if (!typing || !isAncestorOf(typing) || qobject_cast<QAbstractButton *>(typing)
            || qobject_cast<QAbstractItemView *>(typing))
            focusHeader(this);
    }
    // Remembered so that the focus moves only on the step from browsing to editing. Without it, a
    // later state notice during the same edit could pull the keyboard back to the number.
    m_wasEditing = editing;
    // A form without the title row has no Label3. Red marks a bill being edited, blue one being
    // browsed.
    if (Label3)
        Label3->setStyleSheet(editing ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
    editingChanged(editing);
}

void BillFrame::addPostingTools()
{
    tool("ToolButton1", "ActionAccount", QStringLiteral("记帐"), QKeySequence(Qt::CTRL | Qt::Key_J),
         [this] { ActionAccountExecute(); });
    tool("ToolButton2", "ActionAccountCANCEL", QStringLiteral("取消记帐"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         [this] { ToolButton2Click(); });
}

// Opens the given datasets in list order and returns the texts actually used, in that same order.
// Texts handed over by an opener replace the form's own by position: first master, second detail,
// third sub-detail.
QStringList BillFrame::openBill(const QList<std::pair<DataSet *, QString>> &ownTexts)
{
    const bool handed = Global && BillFormBuilder::handedOver(Global->OpenMasterSQL);
    const QStringList handedTexts =
        handed ? QStringList{Global->OpenMasterSQL, Global->OpenDetailSQL, Global->OpenSubDetailSQL} : QStringList();
    QStringList texts;
    for (const auto &[ds, own] : ownTexts) {
        // texts.size() is the index of the dataset in hand, as one text is added per round. A
        // fourth dataset asks for index 3, past the end of the handed list, gets an empty string
        // and so keeps its own text; a blank handed text does the same.
        const QString given = handedTexts.value(texts.size());
        texts << (given.trimmed().isEmpty() ? own : given);
        ds->disableControls();
        ds->setSql(texts.last());
        // Only a query that names this parameter gets the current period; the test ignores case.
        if (ds->paramNames().contains(QStringLiteral("YYYYMM"), Qt::CaseInsensitive))
            ds->setParam(QStringLiteral("YYYYMM"), SystemInfo.CurYYYYMM);
    }
    // The texts and parameters of the whole list are in place before the first dataset opens, and
    // controls stay off until the last one is open, so no half-loaded bill is drawn. A master has
    // to be listed before the lines that depend on it.
    for (const auto &query : ownTexts)
        DBOperation1->OpenDataSet(query.first);
    for (const auto &query : ownTexts)
        query.first->enableControls();
    DBOperation1->SetBillControls();
    showEditingState();
    return texts;
}

namespace {

// The widget and layout versions call each other, so this one is declared ahead.
void collectTabStops(QWidget *w, QList<QWidget *> &fields, QList<QWidget *> &buttons);

// Items that hold neither a widget nor a layout, such as stretches and spacers, are passed over.
void collectTabStops(QLayout *layout, QList<QWidget *> &fields, QList<QWidget *> &buttons)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            collectTabStops(item->widget(), fields, buttons);
        else if (item->layout())
            collectTabStops(item->layout(), fields, buttons);
    }
}

// The widgets Tab stops at, in the order the layouts show them.
void collectTabStops(QWidget *w, QList<QWidget *> &fields, QList<QWidget *> &buttons)
{
    // The toolbar's commands have their keys.
    if (qobject_cast<QToolBar *>(w))
        return;
    // Goes through the pages by index, hidden ones included, because the order is worked out once
    // and has to hold for pages opened later.
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            collectTabStops(tabs->widget(i), fields, buttons);
        return;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            collectTabStops(stack->widget(i), fields, buttons);
        return;
    }
    // A total shown read-only is read, not typed: a click still reaches it.
    if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly() && edit->actions().isEmpty()
                                                    && edit->objectName() != QLatin1String("wwDBEdit1")
                                                    && !edit->property("billHeaderEditor").toBool()) {
        // Read-only edits that are kept as tab stops are the ones with an action (a picker
        // button), the bill number, and header editors, which showEditingState enables once the
        // bill is edited.
        edit->setFocusPolicy(Qt::ClickFocus);
        return;
    }
    // A widget that takes Tab ends the descent, so its inner parts are not listed as stops of
    // their own.
    if (w->focusPolicy() & Qt::TabFocus) {
        // A combo's own line edit, a grid's view: the widget stands for them.
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
            buttons << w;
        else
            fields << w;
        return;
    }
    // The layout is preferred to the child list because it gives the order on screen; the child
    // list below is the fallback for containers without a layout. Child windows such as dialogs
    // are left out there.
    if (w->layout()) {
        collectTabStops(w->layout(), fields, buttons);
        return;
    }
    for (QObject *child : w->children())
        if (auto *c = qobject_cast<QWidget *>(child); c && !c->isWindow())
            collectTabStops(c, fields, buttons);
}

// Tab and Enter go through the header as it reads, left to right and
// down, then into the lines; the line buttons come last.
void orderTabs(QWidget *form)
{
    // Two lists are kept so that buttons lying between fields still come after the last field.
    // Stops are then chained in pairs: 3 fields and 2 buttons make 4 calls, and a form with one
    // stop or none makes no call.
    QList<QWidget *> fields;
    QList<QWidget *> buttons;
    if (form->layout())
        collectTabStops(form->layout(), fields, buttons);
    const QList<QWidget *> stops = fields + buttons;
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        QWidget::setTabOrder(stops[i], stops[i + 1]);
}

// A bill begun or opened for change is typed from its number on: the
// keyboard goes on from there through the header into the lines.
void focusHeader(QWidget *form)
{
    // Does nothing while the number is hidden or the form is not yet shown, or when the form has
    // no edit of that name.
    if (auto *number = form->findChild<QLineEdit *>(QStringLiteral("wwDBEdit1")); number && number->isVisible())
        number->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Runs on each showing, but the tab order is set only the first time, guarded by a property on the
// form. Controls added after that first showing are not placed in the order by this code.
void BillFrame::FormShow()
{
    TFormRoot::FormShow();
    if (!property("tabsOrdered").toBool()) {
        setProperty("tabsOrdered", true);
        orderTabs(this);
    }
    UpdateFooters();
    DBOperation1->CURRYYYYMM = SystemInfo.CurYYYYMM;
}

// Asks about unsaved changes, with the single-table question when there is no detail table. A
// SilentAbort from the question means the form must stay open; other exceptions pass on to the
// caller.
bool BillFrame::canCloseWithoutLoss()
{
    try {
        if (DBOperation1->DetailTableName.isEmpty())
            DBOperation1->AskSaveSingle(DBOperation1->NeedSaveFlag);
        else
            DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    } catch (const SilentAbort &) {
        return false;
    }
    // The flag is read again after the question: if it is still up, the bill was not saved or
    // given up, and the answer is false.
    return !DBOperation1->NeedSaveFlag;
}

// Runs `step` unless the same flag shows it is already running; a nested call is dropped, not
// queued. The flag is lowered on an exception too, since otherwise one failure would silence the
// handler for the rest of the form's life. New lines and posted lines use separate flags, so
// posting from within newLine still reaches linePosted.
template<typename Step> void BillFrame::guarded(bool &busy, Step step)
{
    if (busy)
        return;
    busy = true;
    try {
        step();
    } catch (...) {
        busy = false;
        throw;
    }
    busy = false;
}

// Discount and tax rate are percentages on every bill that has them.
void BillFrame::showRatesAsPercent(DataSet &lines)
{
    if (Field *disc = lines.findField(QStringLiteral("DISC")))
        disc->setDisplayFormat(QStringLiteral("##.####%"));
    if (Field *tax = lines.findField(QStringLiteral("TAXRATE")))
        tax->setDisplayFormat(QStringLiteral("##.###%"));
}

// Fields missing from the lines are skipped, so one list of watched names can serve bills with
// different columns.
void BillFrame::watchLines(DataSet &lines)
{
    if (Field *goods = lines.findField(QStringLiteral("GOODSID")))
        goods->onChange = [this](Field &) { goodsChanged(); };
    // A field has a single onChange, so naming GOODSID in watchedLineFields would replace the
    // goodsChanged handler set above.
    for (const QString &name : watchedLineFields())
        if (Field *f = lines.findField(name))
            f->onChange = [this](Field &changed) { lineFieldChanged(changed); };
}

// --- toolbar ---

QToolButton *BillFrame::tool(const char *button, const char *actionName, const QString &caption,
                             const QKeySequence &key, std::function<void()> command)
{
    QToolButton *b = toolButton(ToolBar1, button, action(this, actionName, caption, key, std::move(command)));
    // toolButton has just appended the button, so its place is the bar's last action. That action
    // is kept, not the button, because showing and hiding go through it; nothing may be added to
    // the bar between these two lines.
    m_tools.insert(QByteArray(button), ToolBar1->actions().constLast());
    return b;
}

// Puts a button right behind the one named `after`. QToolBar inserts before a given action, so the
// action following `after` is the one passed on: with `after` at index 3 the new button goes
// before index 4. If `after` is unknown or is the last on the bar, the button is simply appended.
// It gets no shortcut either way.
QToolButton *BillFrame::addTool(const char *after, const char *button, const char *actionName, const QString &caption,
                                std::function<void()> command)
{
    const QList<QAction *> actions = ToolBar1->actions();
    const qsizetype at = actions.indexOf(m_tools.value(QByteArray(after)));
    if (at < 0 || at + 1 >= actions.size())
        return tool(button, actionName, caption, {}, std::move(command));
    QAction *run = action(this, actionName, caption, {}, std::move(command));
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(button));
    b->setText(caption);
    b->setToolTip(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, run, &QAction::trigger);
    m_tools.insert(QByteArray(button), ToolBar1->insertWidget(actions.at(at + 1), b));
    return b;
}

// Reverses hideTool and sets the caption. The placed action must be made visible as well as the
// button, because the toolbar lays out by the action. An unknown name does nothing.
void BillFrame::showTool(const char *button, const QString &caption)
{
    QAction *placed = m_tools.value(QByteArray(button));
    if (!placed)
        return;
    if (auto *b = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(placed))) {
        b->setText(caption);
        b->setToolTip(caption);
        b->setVisible(true);
    }
    placed->setVisible(true);
}

// Creates ToolBar1 and must run before tool, addTool, showTool or hideTool. The order of the calls
// is the order on the bar: bill commands, posting, print, settings, the form's own browse tools,
// close.
void BillFrame::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Filled by position, so the order must match BillCommands: first, prior, next, last, add,
    // edit, remove, cancel, post.
    billCommandButtons(ToolBar1, this,
                       {[this] { ActionFirstExecute(); }, [this] { ActionPriorExecute(); },
                        [this] { ActionNextExecute(); }, [this] { ActionLastExecute(); },
                        [this] { ActionNewExecute(); }, [this] { ActionEditExecute(); },
                        [this] { ActionDeleteExecute(); }, [this] { ActionCancelExecute(); },
                        [this] { ActionPostExecute(); }});
    // These buttons were not made through tool(), so their places are entered in m_tools here
    // under the buttons' object names; hideTool and addTool find them that way.
    for (QAction *a : ToolBar1->actions())
        if (const QWidget *w = ToolBar1->widgetForAction(a))
            m_tools.insert(w->objectName().toLatin1(), a);
    ToolBar1->addSeparator();
    addPostingTools();
    ToolBar1->addSeparator();

    const int formats = printFormats();
    QToolButton *print = tool("ToolButtonPRINT", "ActionPrint", QStringLiteral("打印"),
                              QKeySequence(Qt::CTRL | Qt::Key_P), [this] { ToolButtonPRINTClick(); });
    // With a single format the button has no menu. With more, a click on the button still runs
    // ToolButtonPRINTClick and the arrow opens the formats.
    if (formats > 1) {
        auto *menu = new QMenu(print);
        menu->setObjectName(QStringLiteral("PopupMenuPrint"));
        // `f` is captured by value, so each entry keeps its own format number after the loop has
        // moved on.
        for (int f = 1; f <= formats; ++f)
            menu->addAction(QStringLiteral("打印格式") + formatNumber(f), this,
                            [this, f] { runGuarded([this, f] { this->print(f, true); }); })
                ->setObjectName(QStringLiteral("MenuItem%1").arg(f));
        print->setMenu(menu);
        print->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QToolButton *setCol =
        tool("ToolButtonSETCOL", "ActionSetCol", QStringLiteral("设置"), {}, [this] { ToolButtonSETCOLClick(); });
    auto *menu = new QMenu(setCol);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (int f = 1; f <= formats; ++f) {
        const QString caption = QStringLiteral("设置打印格式") + (formats > 1 ? formatNumber(f) : QString());
        // N2 is kept for the column entry below, so the format entries are named N1, N3, N4:
        // format 2 becomes N%1 with 2 + 1.
        menu->addAction(caption, this, [this, f] { runGuarded([this, f] { this->print(f, false); }); })
            ->setObjectName(f == 1 ? QStringLiteral("N1") : QStringLiteral("N%1").arg(f + 1));
    }
    menu->addAction(QStringLiteral("设置单据列"), this, [this] { runGuarded([this] { ToolButtonSETCOLClick(); }); })
        ->setObjectName(QStringLiteral("N2"));
    setCol->setMenu(menu);
    setCol->setPopupMode(QToolButton::MenuButtonPopup);
    addBrowseTools();
    // Entered under a name so that this separator can be hidden, or used as the `after` of
    // addTool, like a button.
    m_tools.insert(QByteArrayLiteral("ToolSeparatorClose"), ToolBar1->addSeparator());
    tool("ToolButtonClose", "ActionClose", QStringLiteral("关闭"), {}, [this] { closeForm(); });
}

// --- commands ---

void BillFrame::ActionFirstExecute() { DBOperation1->FirstBillDouble(); }
void BillFrame::ActionPriorExecute() { DBOperation1->PriorBillDouble(); }
void BillFrame::ActionNextExecute() { DBOperation1->NextBillDouble(); }
void BillFrame::ActionLastExecute() { DBOperation1->LastBillDouble(); }

void BillFrame::ActionNewExecute()
{
    // Yes saves the bill on screen as what it is (an edited bill keeps its
    // number); only after the question does the form start a new one.
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    // The flag still being up means the old bill is unsaved; starting a new one here would lose
    // it, so the command ends without a message.
    if (DBOperation1->NeedSaveFlag)
        throw SilentAbort();
    // Set before the new bill is begun, since renumberIfTaken replaces numbers only while this is
    // 0.
    EditFlag = 0;
    DBOperation1->NewBillDouble();
    focusHeader(this);
}

// BeforeEditBill goes first and can refuse by throwing. EditFlag becomes 1 only after the empty
// check, and from then on renumberIfTaken leaves the bill's number alone.
void BillFrame::ActionEditExecute()
{
    BeforeEditBill();
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    EditFlag = 1;
    DBOperation1->EditBillDouble();
    focusHeader(this);
}

void BillFrame::ActionDeleteExecute()
{
    BeforeDeleteBill();
    DBOperation1->DeleteBillDouble();
}

void BillFrame::ActionCancelExecute()
{
    EditFlag = 0;
    DBOperation1->CancelBillDouble();
    UpdateFooters();
}

// Also serves as the save handler of DBOperation1, so the toolbar and the unsaved-changes question
// take the same path. commitTyping comes first so that BeforeSaveBill checks, and saveBill stores,
// the value still in the editor.
void BillFrame::ActionPostExecute()
{
    commitTyping();
    BeforeSaveBill();
    saveBill();
    // A refused or failed save keeps the bill as the user left it.
    if (!DBOperation1->NeedSaveFlag) {
        EditFlag = 0;
        DBOperation1->RefreshBillDouble();
    }
    UpdateFooters();
}

// A new bill whose number another workstation took meanwhile draws the next
// one. Only a bill made by 新增 and never stored: the number of a stored
// bill (edited, or the neighbour left current by a deletion) is its own.
void BillFrame::renumberIfTaken()
{
    // A master table without a known kind is rechecked; a known kind decides for itself through
    // recheckNumber.
    const bool recheck = !m_kind || m_kind->recheckNumber;
    if (!recheck || EditFlag != 0 || !DBOperation1->NewMasterFlag || !DmData)
        return;
    // A closed dataset or one without a current row has no number to check.
    if (!qryMaster->isActive() || qryMaster->recNo() < 0)
        return;
    const QString table = DBOperation1->MasterTableName;
    const QString code = qryMaster->fieldByName(QStringLiteral("CODE"))->asString();
    // Only the answer 1 leads to a new number; with other answers the bill keeps the one it has.
    if (DmData->CheckBillNo(table, code) != 1)
        return;
    if (!qryMaster->isEditing())
        qryMaster->edit();
    // Drawn with the log-in date, not the date typed on the bill, and with the prefix held in
    // StrFlagDH.
    qryMaster->setFieldValue(QStringLiteral("CODE"),
                             DmData->GetBillNo(table, SystemInfo.LoginDate.toString(QStringLiteral("yyyyMMdd")),
                                               DBOperation1->StrFlagDH));
}

void BillFrame::saveBill()
{
    DBOperation1->SaveBillDouble();
}

void BillFrame::ConfirmTallyBill()
{
    if (!Global->Dialog.AskYesNo(QStringLiteral("请认真审核数据，记帐后将不能修改。确定记帐吗？"), ApplicationTitle()))
        throw SilentAbort();
}

// The checks run from general to particular, and each can end the command before anything is
// posted. The empty check must precede the reading of FLAGPOST, which needs a current row.
void BillFrame::ActionAccountExecute()
{
    beforePosting();
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以记帐"));
    // Read through text, so an empty flag converts to 0 and counts as not posted.
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST"))->asString().toInt() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记帐，不能重复记帐"));
    // A kind the posting procedure does not post (the voucher goes to the
    // books by its own posting) is refused here, not by the database.
    if (m_kind && !m_kind->posted)
        AbortWithWarning(m_kind->name + QStringLiteral("不能在此记帐"));
    checkPosting();
    DBOperation1->TallyBillDouble();
}

void BillFrame::ToolButton2Click()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以取消记帐"));
    DBOperation1->CancelTallyDouble();
}

void BillFrame::ToolButtonSETCOLClick()
{
    DBOperation1->EditColumnLayout();
}

void BillFrame::ButtonADDClick()
{
    DBOperation1->AddDetailLine();
}

// BeforeDeleteLine can refuse by throwing, in which case neither the deletion nor the new totals
// happen.
void BillFrame::ButtonDELClick()
{
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
    UpdateFooters();
}

// --- print ---

QString BillFrame::printTemplate(int format) const
{
    const QString table = DBOperation1->MasterTableName;
    // With several formats, the number is added in two digits: format 2 of table T gives "T02". A
    // form with one format, or a format below 1, uses the bare table name.
    return Report::templatePath(printFormats() > 1 && format >= 1
                                    ? table + QStringLiteral("%1").arg(format, 2, 10, QLatin1Char('0'))
                                    : table);
}

// Loads the template on each call and sets the variables after it, so they apply to the layout
// just read. The returned report belongs to the form and is reused by the next print. A template
// that cannot be loaded ends in an exception carrying the path and the reason.
Report &BillFrame::preparePrint(int format, bool preview)
{
    Report &report = *AcReport_BILL_DOUBLE;
    const QString path = printTemplate(format);
    QString error;
    if (!report.loadFromFile(path, &error))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error), QStringLiteral("EFOpenError"));
    printVariables(report, preview);
    return report;
}

// Without preview the template opens in the designer instead; the "设置打印格式" menu entries come here
// that way.
void BillFrame::print(int format, bool preview)
{
    Report &report = preparePrint(format, preview);
    if (preview)
        report.preview(this);
    else
        report.designFile(report.fileName(), this);
}

// A toolbar shows its widgets through its own actions: hiding the button
// alone leaves its place shown.
void BillFrame::hideTool(const char *button)
{
    if (QAction *a = m_tools.value(QByteArray(button)))
        a->setVisible(false);
}

// --- header ---

void BillFrame::addHeaderEditor(QWidget *editor)
{
    // Members of this list are enabled and disabled by showEditingState. The property set below
    // also makes collectTabStops keep a read-only edit as a tab stop.
    m_headerEditors << editor;
    // Read-only while the bill is only shown, typed once it is edited.
    editor->setProperty("billHeaderEditor", true);
}

// Builds the control for one described field, binds it to dsMaster and returns it unplaced; the
// caller puts it into a layout. The parent widget owns it.
QWidget *BillFrame::headerControl(QWidget *parent, const HeaderField &f)
{
    // fieldEdit and dateEdit insert what they make into a layout, so they get this throwaway one.
    // The control is taken out again before the end, free for the caller's row.
    QHBoxLayout scratch;
    QWidget *control = nullptr;
    switch (f.kind) {
    case HeaderField::Edit:
    case HeaderField::Shown:
    case HeaderField::Picked: {
        QLineEdit *edit = fieldEdit(parent, &scratch, QString(), f.name, dsMaster, f.field, f.kind != HeaderField::Edit);
        // The pick function is copied into the handler because `f` is a reference that may be gone
        // when the button is pressed. The editing check matters for fields that are not greyed
        // while browsing.
        if (f.kind == HeaderField::Picked)
            pickerButton(edit, [this, pick = f.pick] {
                runGuarded([this, &pick] {
                    if (qryMaster->isEditing())
                        pick(*this);
                });
            });
        control = edit;
        break;
    }
    case HeaderField::Date:
        control = dateEdit(parent, &scratch, QString(), f.name, dsMaster, f.field);
        break;
    case HeaderField::Check:
    case HeaderField::Flag: {
        auto *box = new DBCheckBox(f.caption, parent);
        box->setObjectName(QLatin1String(f.name));
        box->bind(dsMaster, f.field, 1, 0);
        // A Flag box is for reading only: it is disabled here and left out of m_headerEditors
        // below, so showEditingState never enables it.
        box->setEnabled(f.kind == HeaderField::Check);
        control = box;
        break;
    }
    case HeaderField::Lookup: {
        auto *combo = new DBLookupCombo(parent);
        combo->setObjectName(QLatin1String(f.name));
        combo->setLookup(f.list ? f.list() : nullptr, f.key, f.display);
        combo->setDataSource(dsMaster, f.field);
        control = combo;
        // One connection is enough for the form. Without m_followsClient, a second partner combo
        // would make clientChosen run twice for each change.
        if (f.field.compare(QLatin1String("CLIENTID"), Qt::CaseInsensitive) == 0 && f.pick && !m_followsClient) {
            m_followsClient = true;
            followClientFlag();
        }
        break;
    }
    }
    if (f.minimumWidth > 0)
        control->setMinimumWidth(f.minimumWidth);
    scratch.removeWidget(control);
    m_headerWidgets.insert(QByteArray(f.name), control);
    // Fields that are only shown keep their state; the rest are greyed while browsing. The state
    // is also set at once, as the next state change may come long after the control is built.
    if (f.kind != HeaderField::Shown && f.kind != HeaderField::Flag && f.greyedWhileBrowsing) {
        addHeaderEditor(control);
        control->setEnabled(qryMaster->isEditing());
    }
    return control;
}

void BillFrame::addHeaderFields(QWidget *parent, QBoxLayout *row, const QList<HeaderField> &fields)
{
    for (const HeaderField &f : fields) {
        // Check boxes carry their caption themselves, so they get no label in front.
        if (!f.caption.isEmpty() && f.kind != HeaderField::Check && f.kind != HeaderField::Flag) {
            auto *label = new QLabel(f.caption, parent);
            row->addWidget(label);
            m_headerLabels.insert(QByteArray(f.name), label);
        }
        row->addWidget(headerControl(parent, f));
        // A Picked field already has its button inside the edit; a lookup combo gets a separate
        // one behind it. This button has no editing check of its own and relies on being greyed
        // while browsing.
        if (f.kind == HeaderField::Lookup && f.pick) {
            QPushButton *pick = button(parent, row, f.pickButton, QStringLiteral("..."), [this, pick = f.pick] { pick(*this); });
            pick->setMaximumWidth(30);
            addHeaderEditor(pick);
            pick->setEnabled(qryMaster->isEditing());
        }
    }
}

// `footer` is asked for a column by field name, and the text it returns goes into the report
// unchanged. The QUANTITY total is asked for in preview only.
void BillFrame::setLineTotalVariables(Report &report, bool preview,
                                      const std::function<QString(const char *)> &footer)
{
    report.setVariable(QStringLiteral("数量合计"), footer("UNITQTY"));
    report.setVariable(QStringLiteral("理论重量合计"), footer("LLZhongLiang"));
    report.setVariable(QStringLiteral("金额合计"), footer("AMT"));
    report.setVariable(QStringLiteral("价税合计"), footer("TAXAMT"));
    if (preview)
        report.setVariable(QStringLiteral("重量合计"), footer("QUANTITY"));
    report.setVariable(QStringLiteral("税金合计"), footer("TAXJIN"));
}

// Sums the lines themselves instead of reading the footer text. A bill without the TAXAMT or AMT
// column prints the words for a default Decimal. The AMT sum is rounded to cents before
// conversion, while TAXAMT goes in as summed.
void BillFrame::setAmountsInWords(Report &report)
{
    const bool taxed = qryDetail->findField(QStringLiteral("TAXAMT"));
    const bool priced = qryDetail->findField(QStringLiteral("AMT"));
    report.setVariable(QStringLiteral("价税合计大写"),
                       MoneyToChinese(taxed ? SumFieldDecimal(qryDetail, QStringLiteral("TAXAMT")) : Decimal()));
    report.setVariable(QStringLiteral("金额大写"),
                       MoneyToChinese(priced ? Money::roundCents(SumFieldDecimal(qryDetail, QStringLiteral("AMT"))) : Decimal()));
}

// The panel must already have a box layout, since the cast is not checked. The returned rows are
// in the order of `rows`, so a form can append its own widgets to a given row.
QList<QBoxLayout *> BillFrame::addHeaderRows(QWidget *panel, const QList<QList<HeaderField>> &rows)
{
    auto *column = new QVBoxLayout;
    static_cast<QBoxLayout *>(panel->layout())->addLayout(column, 1);
    QList<QBoxLayout *> layouts;
    for (const QList<HeaderField> &fields : rows) {
        auto *row = new QHBoxLayout;
        column->addLayout(row);
        addHeaderFields(panel, row, fields);
        layouts.append(row);
    }
    return layouts;
}

// The toolbar has to be built first, because hideTool and the search for ActionPrint work on what
// it created. Clearing the shortcut leaves printing to the button, and Ctrl+P no longer triggers
// it on these bills.
std::pair<QDateEdit *, QLineEdit *> BillFrame::buildPlainBillTop(QVBoxLayout *root, const QString &caption)
{
    buildToolBar();
    hideTool("ToolButtonSETCOL");
    hideTool("ToolButtonDataTo");
    if (auto *print = findChild<QAction *>(QStringLiteral("ActionPrint")))
        print->setShortcut({});
    root->addWidget(ToolBar1);

    const TitleRow row = buildTitleRow(this, caption);
    root->addWidget(row.panel);
    return {row.date, row.number};
}

// Sets Label3, which showEditingState colours from then on. The name wwDBEdit1 given to the number
// is what focusHeader and collectTabStops look for, so it must not change.
BillFrame::TitleRow BillFrame::buildTitleRow(QWidget *parent, const QString &caption)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("Panel4"));
    auto *title = new QHBoxLayout(header);
    Label3 = new QLabel(caption, header);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont titleFont = Label3->font();
    // Relative to the form's own font: a 9 point font gives a 15 point title.
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    title->addWidget(Label3);
    title->addStretch();
    QDateEdit *date = dateEdit(header, title, QStringLiteral("日期："), "wwDBDateTimePicker1", dsMaster,
                               QStringLiteral("BILLDATE"));
    QLineEdit *number = fieldEdit(header, title, QStringLiteral("单号："), "wwDBEdit1", dsMaster, QStringLiteral("CODE"));
    QLabel *state = fieldLabel(header, title, "fcLabel4", dsMaster, QStringLiteral("FLAGPOSTNAME"));
    state->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    return {header, date, number, state};
}

// Notices without a field are ignored, so moving to another bill does not by itself rework the
// flag; a change of CLIENTID does.
void BillFrame::followClientFlag()
{
    connect(dsMaster, &DataSource::dataChanged, this, [this](Field *field) {
        if (field && field->fieldName().compare(QLatin1String("CLIENTID"), Qt::CaseInsensitive) == 0)
            runGuarded([this] { clientChosen(); });
    });
}

// While the picker runs, m_pickingClient keeps clientChosen out, so what the picker writes is not
// overruled. It is lowered on an exception too, or later choices in the combo would no longer set
// the flag.
void BillFrame::pickClient()
{
    if (!qryMaster->isEditing())
        return;
    m_pickingClient = true;
    try {
        SelectClientView(qryMaster, QStringLiteral("CLIENTID"));
    } catch (...) {
        m_pickingClient = false;
        throw;
    }
    m_pickingClient = false;
}

// Gives the bill a ClientFlag that fits the partner chosen in the combo. A partner can have
// several rows in the view: with rows flagged 0 and 1, a bill flagged 1 stays as it is, while one
// flagged 2 or not flagged gets 0, the first row's flag.
void BillFrame::clientChosen()
{
    if (m_pickingClient || !qryMaster->isEditing() || !DmData || !DmData->LOOK_VIEWCLIENT)
        return;
    DataSet *view = DmData->LOOK_VIEWCLIENT;
    const QString client = BillFormBuilder::fieldText(*qryMaster, "CLIENTID");
    if (client.isEmpty() || !view->isActive())
        return;
    const Field *id = view->findField(QStringLiteral("CLIENTID"));
    const Field *flag = view->findField(QStringLiteral("CLIENTFlag"));
    if (!id || !flag)
        return;
    const QVariant current = qryMaster->fieldValue(QStringLiteral("ClientFlag"));
    // -1 stands for "no row found", which works as long as the flags in the view are not negative.
    int first = -1;
    for (int row = 0; row < view->recordCount(); ++row) {
        // Both sides are trimmed (fieldText trims the bill's value), so padding blanks do not hide
        // a match.
        if (view->rowValue(row, id->index()).toString().trimmed() != client)
            continue;
        const int rowFlag = view->rowValue(row, flag->index()).toInt();
        // A flag that already names this partner stands.
        if (!current.isNull() && rowFlag == current.toInt())
            return;
        if (first < 0)
            first = rowFlag;
    }
    if (first < 0)
        return;
    m_pickingClient = true;
    qryMaster->setFieldValue(QStringLiteral("ClientFlag"), first);
    m_pickingClient = false;
}

// The list shares qryMaster with the header controls, so its current row is the bill the form
// shows and moving in it changes the bill. It is not editable; bills are changed through the
// header.
DataGrid *BillFrame::buildBillList(QWidget *parent, const QStringList &columns)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QStringLiteral("DetailGrid"));
    grid->setDataSet(qryMaster);
    grid->setColumnList(columns);
    grid->setEditable(false);
    grid->setFooterVisible(false);
    // The list gives way to the lines down to one row.
    grid->setMinimumRows(1);
    // The yes/no flags of the bills (现款销售, 终止执行, 要票, 已开发票) read as ticks.
    grid->gridModel()->setCheckFields({QStringLiteral("SFLAG"), QStringLiteral("YaoPiaoFlag"), QStringLiteral("STATUS")});
    return grid;
}

// `grid` is an output: it is set to the list created inside the panel, which owns it. The caller
// gets the panel to place and keeps the grid pointer for later use.
QWidget *BillFrame::buildBillListPanel(QWidget *parent, const QStringList &columns, DataGrid *&grid)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("PanelBILLM"));
    auto *list = new QVBoxLayout(panel);
    list->setContentsMargins(0, 0, 0, 0);
    grid = buildBillList(panel, columns);
    list->addWidget(grid);
    return panel;
}
