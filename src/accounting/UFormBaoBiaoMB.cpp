/*
 * Builds and drives six accounting forms, a template and a statement for each of three kinds, from
 * one StatementDeclaration apiece. The root class lays out the window and ties the header, grid
 * and cell editor to the master and detail queries, while the derived class supplies the commands,
 * which branch on isTemplate. The derived constructor runs FormCreate, and the first FormShow then
 * looks for the statement to display. Enabling and recalculating settle unsaved edits first, then
 * write, then reload the bill, so the screen follows the tables.
 */
#include "UFormBaoBiaoMB.h"

#include "FinanceServices.h"

#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/StoredProc.h"
#include "platform/CurrentValue.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

// The edition flag the statement forms keep their column set-up under.
const QString Edition = QStringLiteral("ZEVOZUDIR");
// CODE is a column of 20 characters.
constexpr int CodeLength = 20;

// A cell column: field, width in pixels, right-aligned.
struct CellColumn
{
    const char *field;
    int width;
    bool right;
};

// The fields double as column titles and must exist in the detail table. Kind 2 sets two blocks
// side by side, A to D and E to H; kind 1 takes the default branch, as would an unknown kind.
QList<CellColumn> cellColumns(int kind)
{
    switch (kind) {
    case 2:
        return {{"A", 260, false}, {"B", 40, false}, {"C", 120, true}, {"D", 120, true},
                {"E", 260, false}, {"F", 40, false}, {"G", 120, true}, {"H", 120, true}};
    case 3: return {{"A", 450, false}, {"B", 40, false}, {"C", 200, true}};
    default: return {{"A", 450, false}, {"B", 40, false}, {"C", 200, true}, {"D", 200, true}};
    }
}

class RightAligned : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, alignment included, so the alignment has
        // to be set after it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

} // namespace

// The template table of a kind of statement.
static QString templateTable(int kind)
{
    // These names must stay equal to the master tables of the three template forms declared
    // further down. An unknown kind gives an empty string, which showCurrentStatement treats as
    // having no template.
    switch (kind) {
    case 1: return QStringLiteral("STORECW_LRBMBM");
    case 2: return QStringLiteral("STORECW_ZCFZBMBM");
    case 3: return QStringLiteral("STORECW_XJLLBMBM");
    default: return {};
    }
}

// --- layout ---

TFormBaoBiaoMBROOT::TFormBaoBiaoMBROOT(const StatementDeclaration &form, QWidget *parent)
    : BillFrame(form.masterTable, form.detailTable, parent), m_form(form)
{
    setObjectName(form.formName);
    setWindowTitle(form.caption);
}

// The order matters: the frame is bound before DBOperation1 and the queries are used, the
// calculated fields are added before the window shows them, and the queries open last, when the
// handlers and widgets are in place.
void TFormBaoBiaoMBROOT::FormCreate()
{
    bindFrame();
    TDBOperation &e = *DBOperation1;
    e.ProgName = Edition;
    e.StrFlagDH = QStringLiteral("PL");
    e.INOUTFLAG = 1;
    e.GetMaxKeyVSql.clear();
    qryMaster->addCalculatedField(QStringLiteral("FLAGPOSTNAME"), FieldType::String, 10);
    qryMaster->addCalculatedField(QStringLiteral("EMPNAME"), FieldType::String, 50);
    // Neither field is stored. FLAGPOST 1 shows as enabled and other values as blanks; the
    // employee name is looked up from the trimmed EMPID, so picking another person only has to
    // change EMPID.
    qryMaster->onCalcFields = [](DataSet &ds) {
        setIfPresent(ds, QStringLiteral("FLAGPOSTNAME"),
                     ds.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已启用")
                                                                                   : QStringLiteral("      "));
        if (DmData)
            setIfPresent(ds, QStringLiteral("EMPNAME"), DmData->GetEmployName(currentValue<QString>(&ds, "EMPID").trimmed()));
    };
    buildWindow();
    openQueries();
}

// Stacks the toolbar, a header of three rows and the grid, which takes the spare height. On
// statements wwDBEditCell stays null, so code shared by both kinds has to test it.
void TFormBaoBiaoMBROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    buildToolBar();
    if (m_form.isTemplate) {
        for (const char *t : {"ToolButton6", "ToolButton4", "ToolButton5", "ToolButton8", "ToolButtonDELETE"})
            hideTool(t);
    } else {
        // ToolButton2 is the command that withdraws a template's enabled state, which has no
        // meaning for a statement.
        hideTool("ToolButton2");
    }
    hideTool("ToolButtonNEW");
    root->addWidget(ToolBar1);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel4"));
    auto *rows = new QVBoxLayout(header);
    auto *top = new QHBoxLayout;
    Label3 = new QLabel(m_form.caption, header);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont titleFont = Label3->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    top->addWidget(Label3);
    top->addStretch();
    wwDBEditDanWei = fieldEdit(header, top, QStringLiteral("单位名称："), "wwDBEditDanWei", dsMaster,
                               QStringLiteral("DanWeiName"));
    wwDBEditDanWei->setMinimumWidth(240);
    addHeaderEditor(wwDBEditDanWei);
    // A template's CODE follows its company name, so only statements get a box for the number.
    if (!m_form.isTemplate)
        fieldEdit(header, top, QStringLiteral("单号："), "wwDBEdit1", dsMaster, QStringLiteral("CODE"), true);
    QLabel *state = fieldLabel(header, top, "fcLabel4", dsMaster, QStringLiteral("FLAGPOSTNAME"));
    state->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    rows->addLayout(top);

    auto *second = new QHBoxLayout;
    fieldEdit(header, second, QStringLiteral("制单："), "wwDBEditMaker", dsMaster, QStringLiteral("MAKEMAN"), true);
    wwDBComboDlg3 = fieldEdit(header, second, QStringLiteral("负责人："), "wwDBComboDlg3", dsMaster,
                              QStringLiteral("EMPNAME"), true);
    // The action picks into EMPID, the field behind the calculated name in this box. A click while
    // the master is not being edited does nothing.
    QAction *employ = wwDBComboDlg3->addAction(QIcon(), QLineEdit::TrailingPosition);
    employ->setText(QStringLiteral("..."));
    connect(employ, &QAction::triggered, this, [this] {
        runGuarded([this] {
            if (qryMaster->isEditing())
                SelectEmploy(qryMaster, QStringLiteral("EMPID"));
        });
    });
    fieldEdit(header, second, QStringLiteral("启用："), "wwDBEditPost", dsMaster, QStringLiteral("POSTMAN"), true);
    addHeaderEditor(fieldEdit(header, second, QStringLiteral("备注："), "wwDBEditMemo", dsMaster, QStringLiteral("MEMO")));
    rows->addLayout(second);

    auto *third = new QHBoxLayout;
    button(header, third, "ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    button(header, third, "ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    if (m_form.isTemplate) {
        third->addWidget(new QLabel(QStringLiteral("单元格："), header));
        wwDBEditCell = new QLineEdit(header);
        wwDBEditCell->setObjectName(QStringLiteral("wwDBEditCell"));
        third->addWidget(wwDBEditCell, 1);
    } else {
        third->addStretch();
    }
    rows->addLayout(third);
    root->addWidget(header);

    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataSet(qryDetail);
    // The grid's widths count characters; the cells' are given in pixels.
    const int charWidth = std::max(1, wwDBGrid1->view()->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    QStringList entries;
    const QList<CellColumn> columns = cellColumns(m_form.kind);
    // Eight pixels are taken off before dividing: with digits 8 pixels wide, a 450 pixel column
    // becomes (450 - 8) / 8 = 55 characters and a 40 pixel one 4. The inner limit on charWidth
    // prevents a division by zero, the outer one keeps a column at least one character wide.
    for (const CellColumn &c : columns)
        entries << QStringLiteral("%1\t%2\t%1\tF").arg(QLatin1String(c.field)).arg(std::max(1, (c.width - 8) / charWidth));
    wwDBGrid1->setColumnList(entries);
    wwDBGrid1->setFooterVisible(false);
    // The grid starts locked; editingChanged opens it and locks it again.
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One delegate serves all the right-aligned columns and belongs to the grid, which deletes it.
    auto *right = new RightAligned(wwDBGrid1);
    for (const CellColumn &c : columns)
        if (c.right)
            wwDBGrid1->setFieldDelegate(QLatin1String(c.field), right);
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) {
        if (Global)
            Global->Dialog.ShowError(message);
    });
    root->addWidget(wwDBGrid1, 1);

    if (wwDBEditCell)
        bindCellEditor();
    // The signal may come without a field, hence the null test. companyNameChanged writes CODE,
    // and a signal for that field fails the name comparison, so the two cannot chase each other.
    connect(dsMaster, &DataSource::dataChanged, this, [this](Field *field) {
        if (field && field->fieldName().compare(QLatin1String("DanWeiName"), Qt::CaseInsensitive) == 0)
            runGuarded([this] { companyNameChanged(); });
    });
}

// The cell editor shows and writes the field of the grid's current column.
void TFormBaoBiaoMBROOT::bindCellEditor()
{
    // Without a valid current index the field name becomes empty, which blanks the editor and
    // makes typing in it a no-op until a cell is chosen.
    const auto rebind = [this] {
        const QModelIndex current = wwDBGrid1->view()->currentIndex();
        const GridColumn *column = current.isValid() ? wwDBGrid1->gridModel()->columnAt(current.column()) : nullptr;
        m_cellField = column ? column->field : QString();
        showCellEditor();
    };
    connect(wwDBGrid1->view(), &QAbstractItemView::clicked, this, rebind);
    connect(wwDBGrid1->view(), &QAbstractItemView::pressed, this, rebind);
    // This connection belongs to the selection model the view has now, which is why bindCellEditor
    // runs after the grid has its data set and columns. A click may reach rebind through several
    // of these signals; repeating it is harmless because showCellEditor leaves equal text alone.
    connect(wwDBGrid1->view()->selectionModel(), &QItemSelectionModel::currentChanged, this, rebind);
    // A keystroke in the editor changes the detail field, and that change comes back here. The
    // flag stops it from replacing the text under the user's hands.
    connect(dsDetail, &DataSource::dataChanged, this, [this] {
        if (!m_writingCell)
            showCellEditor();
    });
    connect(dsDetail, &DataSource::rowsReset, this, [this] { showCellEditor(); });
    // textEdited is emitted for typing but not for setText, so filling the editor from the field
    // never writes back to the data.
    connect(wwDBEditCell, &QLineEdit::textEdited, this, [this](const QString &text) {
        runGuarded([this, &text] {
            // Text is taken only while the bill is being edited and there is a line and a column
            // to receive it; otherwise the field stays as it was.
            if (m_cellField.isEmpty() || !qryMaster->isEditing() || !qryDetail->isActive() || qryDetail->isEmpty())
                return;
            m_writingCell = true;
            try {
                // The first keystroke puts the line into edit state, and later ones continue in
                // it.
                if (!qryDetail->isEditing())
                    qryDetail->edit();
                qryDetail->setFieldValue(m_cellField, text);
            } catch (...) {
                // The flag must drop on failure too. Left set, it would keep later changes of the
                // lines from reaching the editor. The exception then goes on to runGuarded.
                m_writingCell = false;
                throw;
            }
            m_writingCell = false;
        });
    });
}

void TFormBaoBiaoMBROOT::showCellEditor()
{
    if (!wwDBEditCell)
        return;
    // With no column, a closed query, no current row or an unknown field the pointer is null and
    // the editor shows empty text.
    const Field *f = !m_cellField.isEmpty() && qryDetail->isActive() && qryDetail->recNo() >= 0
                         ? qryDetail->findField(m_cellField)
                         : nullptr;
    const QString text = f ? f->asString() : QString();
    // setText moves the cursor to the end and clears the undo history, so it is called only for a
    // real difference.
    if (wwDBEditCell->text() != text)
        wwDBEditCell->setText(text);
}

// In a template the company name is also its number, cut to the column.
void TFormBaoBiaoMBROOT::companyNameChanged()
{
    // A statement keeps the number drawn in newBill, and browsing must not change data.
    if (!m_form.isTemplate || !qryMaster->isEditing())
        return;
    // A name of 25 characters gives a CODE of its first 20; a shorter one is taken whole. CODE is
    // written only when it differs, so an unchanged number causes no further change.
    const QString code = qryMaster->fieldByName(QStringLiteral("DanWeiName"))->asString().left(CodeLength);
    if (qryMaster->fieldByName(QStringLiteral("CODE"))->asString() != code)
        qryMaster->setFieldValue(QStringLiteral("CODE"), code);
}

// Both kinds of form share these buttons and shortcuts, and only the caption differs. The handlers
// call virtual methods, so the derived class decides what a press does.
void TFormBaoBiaoMBROOT::addPostingTools()
{
    tool("ToolButton1", "ActionAccount", m_form.isTemplate ? QStringLiteral("启用") : QStringLiteral("报表重算"),
         QKeySequence(Qt::CTRL | Qt::Key_J), [this] { ActionEnableExecute(); });
    tool("ToolButton2", "ActionAccountCANCEL", QStringLiteral("取消启用"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         [this] { ActionUnenableExecute(); });
}

void TFormBaoBiaoMBROOT::addBrowseTools()
{
    tool("ToolButtonSearch", "ActionSearch", m_form.isTemplate ? QStringLiteral("生成报表") : QStringLiteral("查找"), {},
         [this] { ToolButtonSearchClick(); });
}

// The texts come back in the order the queries were passed, master first, and are handed to
// DBOperation1 in that order. Sorting by CODE also settles which row last() reaches in
// showCurrentStatement.
void TFormBaoBiaoMBROOT::openQueries()
{
    const QStringList texts =
        openBill({{qryMaster, QStringLiteral(" select * from %1 ORDER BY CODE").arg(m_form.masterTable)},
                  {qryDetail, linesSql(m_form.detailTable)}});
    DBOperation1->qryMasterSQL = texts.value(0);
    DBOperation1->qryDetailSQL = texts.value(1);
}

void TFormBaoBiaoMBROOT::newBill(DataSet &ds)
{
    const QString table = m_form.masterTable;
    setIfPresent(ds, QStringLiteral("BILLID"), DmData->GetKeyValue(table));
    setIfPresent(ds, QStringLiteral("YYYYMM"), SystemInfo.CurYYYYMM);
    // The drawn number is cut to the width of CODE. On a template it is only provisional, since
    // entering the company name replaces it.
    setIfPresent(ds, QStringLiteral("CODE"),
                 DmData->GetBillNo(table, SystemInfo.LoginDate.toString(QStringLiteral("yyyyMMdd")), QStringLiteral("PL"))
                     .left(CodeLength));
    setIfPresent(ds, QStringLiteral("BILLDATE"), SystemInfo.LoginDate.date());
    setIfPresent(ds, QStringLiteral("MAKEMAN"), SystemInfo.LoginUserName);
    setIfPresent(ds, QStringLiteral("BILLTYPE"), 711);
}

// The line is tied to the bill through the BILLID of the current master row, so the master must
// already stand on the bill that receives it.
void TFormBaoBiaoMBROOT::newLine(DataSet &ds)
{
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(m_form.detailTable));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
}

// Locks or unlocks the cell editor, the employee box and the grid together. It needs buildWindow
// to have run, because the employee box and grid are used without a null test.
void TFormBaoBiaoMBROOT::editingChanged(bool editing)
{
    if (wwDBEditCell)
        wwDBEditCell->setReadOnly(!editing);
    wwDBComboDlg3->setEnabled(editing);
    wwDBGrid1->view()->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                     | QAbstractItemView::AnyKeyPressed
                                               : QAbstractItemView::NoEditTriggers);
}

// Only the grid can hold typing that has not reached the data set; the separate cell editor writes
// at each keystroke.
void TFormBaoBiaoMBROOT::commitTyping()
{
    wwDBGrid1->commitEditor();
}

// Cells are free text: the rows are saved as they are.
void TFormBaoBiaoMBROOT::saveBill()
{
    DBOperation1->SaveBillPlain2();
}

// --- commands ---

TFormBaoBiaoMB::TFormBaoBiaoMB(const StatementDeclaration &form, QWidget *parent)
    : TFormBaoBiaoMBROOT(form, parent)
{
    // Called here and not in the root constructor, because virtual calls reach this class's
    // commands only once the root part is complete; in the root they are pure virtual.
    FormCreate();
}

void TFormBaoBiaoMB::FormShow()
{
    TFormBaoBiaoMBROOT::FormShow();
    if (m_currentShown)
        return;
    // Set before the attempt, so the search and possible creation run once per form even if they
    // throw. Showing the form again leaves the user on the row they were on.
    m_currentShown = true;
    showCurrentStatement();
}

void TFormBaoBiaoMB::showCurrentStatement()
{
    // Unsaved edits also end the attempt, since it moves the master to another row and may reload
    // the bill.
    if (declaration().isTemplate || !DBOperation1->AConnection || DBOperation1->NeedSaveFlag)
        return;
    // The accounting period is used when it has the six characters of yyyyMM; anything else, such
    // as an empty setting, falls back to the month of the login date.
    QString period = SystemInfo.CurCWYYYYMM.trimmed();
    if (period.size() != 6)
        period = SystemInfo.LoginDate.toString(QStringLiteral("yyyyMM"));
    // A successful check also moves: locate leaves the master on the statement found, so the
    // callers can simply return.
    const auto showIt = [this, &period] {
        return qryMaster->isActive() && qryMaster->locate(QStringLiteral("YYYYMM"), period);
    };
    if (showIt())
        return;
    const QString templates = templateTable(declaration().kind);
    // If several templates are enabled, the query puts the one with the lowest CODE first. An
    // unknown kind skips the query and leaves the id empty.
    const QString templateId =
        templates.isEmpty() ? QString()
                            : DBOperation1->AConnection
                                  ->scalar(QStringLiteral("SELECT BILLID FROM %1 WHERE FLAGPOST = 1 ORDER BY CODE").arg(templates))
                                  .toString()
                                  .trimmed();
    // RunStatementCreation is reached only with a template id, and an empty result means success.
    // The new row is not in the open query yet, so the bill is reloaded before the second search.
    // On failure the method goes on to the fallback below without a message.
    if (!templateId.isEmpty() && RunStatementCreation(declaration().kind, templateId, period).isEmpty()) {
        DBOperation1->RefreshBillDouble();
        if (showIt())
            return;
    }
    // The fallback is the last row in the query's order.
    if (qryMaster->isActive() && !qryMaster->isEmpty())
        qryMaster->last();
}

void TFormBaoBiaoMB::ActionEnableExecute()
{
    if (declaration().isTemplate)
        enableTemplate(true);
    else
        recalculate();
}

void TFormBaoBiaoMB::ActionUnenableExecute()
{
    enableTemplate(false);
}

void TFormBaoBiaoMB::ToolButtonSearchClick()
{
    if (declaration().isTemplate)
        createStatement();
    else
        findStatements();
}

// Handles both directions of the switch: settle edits, check the state on screen, ask, then update
// the one row and reload. The checks rely on AbortWithWarning leaving the method.
void TFormBaoBiaoMB::enableTemplate(bool enable)
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(enable ? QStringLiteral("没有模板可以启用") : QStringLiteral("没有模板可以取消启用"));
    // What is being typed is saved (or dropped) first: writing the header
    // alone must not leave its cells behind.
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    // A flag still set after the question means the edits were not settled, so the command stops
    // here without another message.
    if (DBOperation1->NeedSaveFlag)
        throw SilentAbort();
    const QString code = currentValue<QString>(qryMaster, "CODE").trimmed();
    // Read as text, an empty FLAGPOST converts to 0 and counts as not enabled, in line with the
    // COALESCE in the update.
    const bool enabled = currentValue<QString>(qryMaster, "FLAGPOST").trimmed().toInt() == 1;
    if (enable && enabled)
        AbortWithWarning(QStringLiteral("此") + code + QStringLiteral("模板已经启用了"));
    if (!enable && !enabled)
        AbortWithWarning(QStringLiteral("此") + code + QStringLiteral("模板根本未启用！"));
    const QString question = (enable ? QStringLiteral("启用此") : QStringLiteral("取消启用此")) + code + QStringLiteral("模板吗？");
    if (!Global->Dialog.AskYesNo(question, ApplicationTitle()))
        return;
    // The switch is written at once and only over the state the user saw (the
    // save refuses enabled rows); another workstation's switch is reported.
    QString sql = QStringLiteral("UPDATE %1 SET FLAGPOST = ?").arg(declaration().masterTable);
    // The values must follow the question marks in order: flag, then the user when enabling, then
    // BILLID. Disabling leaves POSTMAN untouched.
    QVariantList values{enable ? 1 : 0};
    if (enable) {
        sql += QStringLiteral(", POSTMAN = ?");
        values << SystemInfo.LoginUserName;
    }
    // Enabling asks for a state <> 1 and disabling for = 1. Without COALESCE a null FLAGPOST would
    // compare as unknown and such a template could never be enabled.
    sql += QStringLiteral(" WHERE BILLID = ? AND COALESCE(FLAGPOST, 0) %1 1").arg(enable ? QStringLiteral("<>") : QStringLiteral("="));
    values << currentValue<QString>(qryMaster, "BILLID").trimmed();
    const int written = DBOperation1->AConnection->execCommand(sql, values);
    // The reload comes before the row count is judged, so that when nothing was updated the user
    // already sees the present state behind the warning.
    DBOperation1->RefreshBillDouble();
    showEditingState();
    if (written == 0)
        AbortWithWarning(QStringLiteral("此") + code + (enable ? QStringLiteral("模板已经启用了") : QStringLiteral("模板根本未启用！")));
}

void TFormBaoBiaoMB::createStatement()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有报表模版可以生成报表！"));
    // CreateStatement works from the open template queries, so pending edits have to be saved or
    // dropped before they are handed over.
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    if (DBOperation1->NeedSaveFlag)
        throw SilentAbort();
    QString reason;
    // A cancelled creation stays silent because the user chose it; a failure shows the reason that
    // was filled in.
    switch (CreateStatement(qryMaster, qryDetail, declaration().kind, &reason)) {
    case StatementCreation::Created: ShowInfoMsg(QStringLiteral("报表生成完毕")); break;
    case StatementCreation::Failed: Global->Dialog.ShowWarning(QStringLiteral("报表没有生成：") + reason); break;
    case StatementCreation::Cancelled: break;
    }
}

void TFormBaoBiaoMB::recalculate()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有报表可以重算"));
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    if (DBOperation1->NeedSaveFlag)
        throw SilentAbort();
    QString error;
    try {
        // The pointer must be set here. ActionEnableExecute comes this way only for statements,
        // and the three statement constructors each pass a procedure.
        declaration().recalculation->call(*DBOperation1->AConnection, {.billId = currentValue<QString>(qryMaster, "BILLID").trimmed()});
    } catch (const Exception &e) {
        // The message is kept instead of shown at once, so the bill is reloaded after a failure as
        // well and the user reads the warning over current figures.
        error = e.message();
    }
    DBOperation1->RefreshBillDouble();
    if (error.isEmpty())
        ShowInfoMsg(QStringLiteral("计算完毕"));
    else
        Global->Dialog.ShowWarning(QStringLiteral("报表没有重算：") + error);
}

// The found bills are opened only when FindBill returns true; otherwise the present list stays.
void TFormBaoBiaoMB::findStatements()
{
    if (DBOperation1->FindBill())
        DBOperation1->OpenFoundBills();
}

// --- the six forms ---

namespace {

// The values fill StatementDeclaration by position, so their order must match its members.
// Captions are converted from UTF-8 because they hold Chinese text, while the other strings are
// plain ASCII. Templates leave the procedure null.
StatementDeclaration statement(
    const char *form, const char *caption, const char *master, const char *detail, int kind, bool isTemplate,
    const ProcedureContract<StatementCall::RecalculateIn, StatementCall::RecalculateOut> *recalculation = nullptr)
{
    return {QLatin1String(form), QString::fromUtf8(caption), QLatin1String(master), QLatin1String(detail),
            kind, isTemplate, recalculation};
}

} // namespace

// Kind 1 ties this form to the profit statement below, whose search for an enabled template reads
// this master table through templateTable.
TFormCW_LiRunBiaoMBBILL::TFormCW_LiRunBiaoMBBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_LiRunBiaoMBBILL", "利润表模板", "STORECW_LRBMBM", "STORECW_LRBMBD", 1, true), parent)
{
}

TFormCW_LiRunBiaoBILL::TFormCW_LiRunBiaoBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_LiRunBiaoBILL", "利润表", "STORECW_LRBM", "STORECW_LRBD", 1, false,
                               &StatementCall::RecalculateProfit),
                     parent)
{
}

TFormCW_ZiChanFZBMBBILL::TFormCW_ZiChanFZBMBBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_ZiChanFZBMBBILL", "资产负债表模板", "STORECW_ZCFZBMBM", "STORECW_ZCFZBMBD", 2, true),
                     parent)
{
}

// Kind 2 gives the grid its eight columns, and the procedure passed here is the one recalculate
// calls.
TFormCW_ZiChanFZBBILL::TFormCW_ZiChanFZBBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_ZiChanFZBBILL", "资产负债表", "STORECW_ZCFZBM", "STORECW_ZCFZBD", 2, false,
                               &StatementCall::RecalculateBalanceSheet),
                     parent)
{
}

TFormCW_XianJinLLBiaoMBBILL::TFormCW_XianJinLLBiaoMBBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_XianJinLLBiaoMBBILL", "现金流量表模板", "STORECW_XJLLBMBM", "STORECW_XJLLBMBD", 3, true),
                     parent)
{
}

// Kind 3 gives three columns, A to C, where the profit forms have a fourth.
TFormCW_XianJinLLBiaoBILL::TFormCW_XianJinLLBiaoBILL(QWidget *parent)
    : TFormBaoBiaoMB(statement("FormCW_XianJinLLBiaoBILL", "现金流量表", "STORECW_XJLLBM", "STORECW_XJLLBD", 3, false,
                               &StatementCall::RecalculateCashFlow),
                     parent)
{
}

// The registered names carry the leading T of the class, while the object names set in the
// constructor do not: TFormCW_LiRunBiaoBILL against FormCW_LiRunBiaoBILL. The forms are created
// without a parent.
void registerStatementForms()
{
    FormRegistry::registerForm(QStringLiteral("TFormCW_LiRunBiaoMBBILL"), [] { return new TFormCW_LiRunBiaoMBBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_LiRunBiaoBILL"), [] { return new TFormCW_LiRunBiaoBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_ZiChanFZBMBBILL"), [] { return new TFormCW_ZiChanFZBMBBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_ZiChanFZBBILL"), [] { return new TFormCW_ZiChanFZBBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_XianJinLLBiaoMBBILL"), [] { return new TFormCW_XianJinLLBiaoMBBILL; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_XianJinLLBiaoBILL"), [] { return new TFormCW_XianJinLLBiaoBILL; });
}
