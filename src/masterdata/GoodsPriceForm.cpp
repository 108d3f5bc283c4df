/*
 * Builds a price list window from a Declaration that names the table, key, columns and price
 * fields, and lets the user edit, batch-adjust, print and export the list. The grid, the record
 * panel, the report and the export all share the one data set qryPrice. Posted rows stay in its
 * cache until applyChanges writes them in one transaction. Hand edits run from ButtonEditClick to
 * ButtonSaveClick, batch changes from Button1Click through TiaoJia, and both end in applyChanges.
 * Opening another list with openList discards whatever has not been written by then.
 */
#include "GoodsPriceForm.h"

#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/UDMSystem.h"
#include "core/GoodsOrder.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/DBOperation.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/ExportFile.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/SqlConnection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>


// The price is widened before the multiplication and the shift is applied before the rounding.
// Rounding any earlier would drop digits that the shifted result still needs.
Decimal PriceTimes(const Decimal &price, const WideDecimal &factor, int shift)
{
    // Exact product of the two decimals, rounded once to 4 decimals.
    return Money::roundLedger((WideDecimal(price) * factor).shifted(shift));
}

TFormGoodsPriceBase::TFormGoodsPriceBase(const Declaration &declaration, QWidget *parent)
    : TFormRoot(parent), m_decl(declaration)
{
    SetFormCaption(this, m_decl.caption);
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    qryPrice = new DataSet(connection, QString(), this);
    qryPrice->setObjectName(QStringLiteral("qryPrice"));
    // With cached writes a post only changes the data set; nothing reaches the table before
    // applyChanges. This lets a batch over many rows be written together.
    qryPrice->setWriteMode(WriteMode::Cached);
    qryPrice->setUpdateTable(m_decl.table, {m_decl.keyField});
    qryPrice->setRowOrder(GoodsOrder(m_decl.goodsName, m_decl.goodsSpec, m_decl.goodsCode));
    DetailDataSource = new DataSource(qryPrice, this);
    DetailDataSource->setAutoEdit(false);

    auto *outer = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    outer->addWidget(ToolBar1);
    const struct
    {
        const char *name;
        const char *caption;
    } buttons[] = {{"ToolButton1", "关闭"}, {"ToolButton5", "查询"}, {"ToolButton8", "打印"},
                   {"ToolButton2", "打印格式"}, {"ToolButton3", "导出数据"}};
    for (const auto &b : buttons)
        ToolBar1->addAction(QString::fromUtf8(b.caption))->setObjectName(QLatin1String(b.name));
    // The actions are looked up by caption, so these texts must match the button table above
    // character for character. A changed caption makes action() return null and leaves the button
    // without effect.
    connect(action(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    connect(action(QStringLiteral("查询")), &QAction::triggered, this, guarded([this](bool) { ToolButton5Click(); }));
    connect(action(QStringLiteral("打印")), &QAction::triggered, this, guarded([this](bool) { ToolButton8Click(); }));
    connect(action(QStringLiteral("打印格式")), &QAction::triggered, this, guarded([this](bool) { ToolButton2Click(); }));
    connect(action(QStringLiteral("导出数据")), &QAction::triggered, this, guarded([this](bool) { ToolButton3Click(); }));

    bodyLayout = new QHBoxLayout;
    outer->addLayout(bodyLayout, 1);
    auto *right = new QVBoxLayout;
    bodyLayout->addLayout(right, 1);
    auto *panels = new QHBoxLayout;
    right->addLayout(panels);

    // Conditions.
    auto *conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *c = new QGridLayout(conditions);
    cbCategory = new QCheckBox(QStringLiteral("钢材类别"), conditions);
    edCategoryName = new QLineEdit(conditions);
    edCategoryName->setReadOnly(true);
    edCategoryCode = new QLineEdit(conditions);
    // The hidden edit holds the category code that the search uses, while the visible read-only
    // one shows its name. Button2Click sets both together so they cannot drift apart.
    edCategoryCode->setVisible(false);
    Button2 = new QPushButton(QStringLiteral(":::"), conditions);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setMaximumWidth(32);
    connect(Button2, &QPushButton::clicked, this, guarded([this](bool) { Button2Click(); }));
    c->addWidget(cbCategory, 0, 0);
    c->addWidget(edCategoryName, 0, 1);
    c->addWidget(Button2, 0, 2);
    const auto text = [&](QCheckBox *&box, QLineEdit *&edit, const QString &caption, int row) {
        box = new QCheckBox(caption, conditions);
        edit = new QLineEdit(conditions);
        c->addWidget(box, row, 0);
        c->addWidget(edit, row, 1, 1, 2);
    };
    text(cbCode, edCode, QStringLiteral("钢材编码"), 1);
    text(cbName, edName, QStringLiteral("钢材名称"), 2);
    text(cbSpec, edSpec, QStringLiteral("钢材规格"), 3);
    panels->addWidget(conditions);

    // The record panel over the current row.
    auto *record = new QGroupBox(QStringLiteral("当前记录"), this);
    m_record = new QGridLayout(record);
    int row = 0;
    for (const auto &[field, label] : m_decl.recordFields) {
        auto *edit = new DBEdit(record);
        edit->setDataSource(DetailDataSource);
        edit->setDataField(field);
        // These fields are for reading only and stay disabled. The price edits below are
        // different: they are collected in priceEdits, and stateChanged switches them with the
        // state of the data set.
        edit->setEnabled(false);
        m_record->addWidget(new QLabel(label, record), row, 0);
        m_record->addWidget(edit, row++, 1);
    }
    for (const auto &[field, label] : m_decl.priceFields) {
        auto *edit = new DBEdit(record);
        edit->setObjectName(QStringLiteral("edit") + field);
        edit->setDataSource(DetailDataSource);
        edit->setDataField(field);
        priceEdits << edit;
        m_record->addWidget(new QLabel(label, record), row, 0);
        m_record->addWidget(edit, row++, 1);
    }
    auto *recordButtons = new QHBoxLayout;
    ButtonEdit = new QPushButton(QStringLiteral("修改"), record);
    ButtonEdit->setObjectName(QStringLiteral("ButtonEdit"));
    ButtonSave = new QPushButton(QStringLiteral("保存"), record);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    recordButtons->addWidget(ButtonEdit);
    recordButtons->addWidget(ButtonSave);
    m_record->addLayout(recordButtons, row, 0, 1, 2);
    connect(ButtonEdit, &QPushButton::clicked, this, guarded([this](bool) { ButtonEditClick(); }));
    connect(ButtonSave, &QPushButton::clicked, this, guarded([this](bool) { ButtonSaveClick(); }));
    panels->addWidget(record);

    // Batch adjustment.
    auto *batch = new QGroupBox(QStringLiteral("批量调价与定价"), this);
    auto *b = new QGridLayout(batch);
    rgMode = new QButtonGroup(this);
    const QStringList modes{QStringLiteral("价格上调"), QStringLiteral("价格下调"), QStringLiteral("产品定价")};
    for (int i = 0; i < modes.size(); ++i) {
        auto *radio = new QRadioButton(modes[i], batch);
        // The ids 1 to 3 are cast straight to Mode in Button1Click, so the captions must stay in
        // the order of that enum's values.
        rgMode->addButton(radio, i + 1);
        b->addWidget(radio, i, 0);
    }
    rgMode->button(Raise)->setChecked(true);
    rgField = new QButtonGroup(this);
    for (int i = 0; i < m_decl.batchFields.size(); ++i) {
        auto *radio = new QRadioButton(m_decl.batchFields[i].second, batch);
        // The id is the index into batchFields, which Button1Click uses to find the field name
        // again.
        rgField->addButton(radio, i);
        b->addWidget(radio, i, 1);
    }
    // The declaration must name at least one batch field, because button 0 has to exist here.
    rgField->button(0)->setChecked(true);
    edAmount = new QLineEdit(batch);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    Button1 = new QPushButton(QStringLiteral("批量设置"), batch);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The price row goes below the longer of the two radio columns. Three modes and two fields put
    // the amount in row 3 and the button in row 4; five fields would move them to rows 5 and 6.
    const int last = int(std::max(modes.size(), m_decl.batchFields.size()));
    b->addWidget(new QLabel(QStringLiteral("价格(吨)"), batch), last, 0);
    b->addWidget(edAmount, last, 1);
    b->addWidget(Button1, last + 1, 1);
    connect(Button1, &QPushButton::clicked, this, guarded([this](bool) { Button1Click(); }));
    panels->addWidget(batch);
    panels->addStretch();

    DetailGrid = new DataGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setColumnList(m_decl.columns);
    DetailGrid->setDataSet(qryPrice);
    DetailGrid->setEditable(false);
    right->addWidget(DetailGrid, 1);

    report = new Report(this);
    DBOperation1 = new TDBOperation(this);
    DBOperation1->AConnection = connection;
    DBOperation1->MasterTableName = QStringLiteral("FormGoodsBATCHPrice");
    DBOperation1->ProgName = QStringLiteral("NORVIKPHB");
    DBOperation1->wwDBGridBill = DetailGrid->view();
    DBOperation1->FORMCOM = this;
    DBOperation1->LoadColumnLayout();

    connect(DetailDataSource, &DataSource::stateChanged, this, [this] { stateChanged(); });
    connect(qryPrice, &DataSet::recordChanged, this, [this](Field *field) {
        // Only a change to a named field of a row in edit is passed on; a signal without a field
        // is ignored.
        if (field && qryPrice->isEditing())
            runGuarded([&] { fieldChanged(*field); });
    });
    // The connections above report later changes only, so the starting state of the buttons, the
    // grid and the price edits is set by hand.
    setEditing(false);
    stateChanged();
}

QAction *TFormGoodsPriceBase::action(const QString &caption) const
{
    for (QAction *a : ToolBar1->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void TFormGoodsPriceBase::fieldChanged(Field &) {}
// Both hooks do nothing here. adjustRow is called for each row of a batch after the new price is
// set and before the post, so other fields it sets go into the same post.
void TFormGoodsPriceBase::adjustRow(DataSet &) {}

void TFormGoodsPriceBase::stateChanged()
{
    for (DBEdit *edit : std::as_const(priceEdits))
        edit->setEnabled(qryPrice->isEditing());
}

// This mode belongs to the form, not to the current row. It lasts from ButtonEditClick until a
// save succeeds, while the price edits follow the data set and are disabled once a row is posted.
void TFormGoodsPriceBase::setEditing(bool editing)
{
    DetailGrid->setEditable(editing);
    ButtonEdit->setEnabled(!editing);
    ButtonSave->setEnabled(editing);
}

// The head must already end in a condition, since each part added starts with AND. A condition
// counts only when its box is ticked and its text is not blank, and all that count must hold
// together. With only the code ticked and "A1" entered, the list is narrowed by CODE alone,
// whatever the name edit holds.
QString TFormGoodsPriceBase::conditionWhere(const QString &head) const
{
    QString where = head;
    if (cbCategory->isChecked() && !edCategoryCode->text().trimmed().isEmpty())
        where += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods  where ")
                 + GoodsCategoryMatch(QStringLiteral("LCODE"), edCategoryCode->text()) + QStringLiteral("   )");
    const auto contains = [&](const QCheckBox *box, const QLineEdit *edit, const char *column) {
        if (box->isChecked() && !edit->text().trimmed().isEmpty())
            where += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  %1 LIKE   ")
                         .arg(QLatin1String(column))
                     + LikeOperand(edit->text(), LikeMatch::Contains) + QStringLiteral("  )");
    };
    contains(cbCode, edCode, "CODE");
    contains(cbName, edName, "name");
    contains(cbSpec, edSpec, "specname");
    return where;
}

void TFormGoodsPriceBase::openList(const QString &sql)
{
    // A new list drops cached changes not yet written, without a question.
    if (qryPrice->isActive())
        qryPrice->cancelUpdates();
    qryPrice->close();
    qryPrice->setSql(sql);
    qryPrice->open();
    // Display formats belong to the fields of the opened list, so they are set after each open. A
    // format for a field that this query does not return is skipped.
    for (auto it = displayFormats.cbegin(); it != displayFormats.cend(); ++it)
        if (Field *field = qryPrice->findField(it.key()))
            field->setDisplayFormat(it.value());
    stateChanged();
}

void TFormGoodsPriceBase::FormShow()
{
    TFormRoot::FormShow();
    // The search runs by itself only while no list is open, so showing the form again keeps the
    // current list and its unsaved changes.
    if (!qryPrice->isActive() && DmData)
        ToolButton5Click();
}

void TFormGoodsPriceBase::Button2Click()
{
    const QString code = PickKey(SelectGoodsType);
    // An empty pick clears both the code and the name. conditionWhere then leaves the category out
    // even if its box is still ticked.
    edCategoryCode->setText(code.trimmed());
    edCategoryName->setText(code.trimmed().isEmpty() || !DmData ? QString()
                                                                : DmData->GetGoodsTypeName(code.trimmed()));
}

void TFormGoodsPriceBase::ButtonEditClick()
{
    qryPrice->edit();
    setEditing(true);
    DetailGrid->view()->setFocus();
}

// The commit is reached only when all cached changes were applied; an exception from applyUpdates
// skips it.
void TFormGoodsPriceBase::applyChanges()
{
    TransactionScope scope(*qryPrice->connection());
    qryPrice->applyUpdates();
    scope.commit();
}

void TFormGoodsPriceBase::ButtonSaveClick()
{
    // The order matters: the open cell editor hands its text to the row, then the row is posted,
    // and only then may the cursor move to the last row.
    DetailGrid->commitEditor();
    if (qryPrice->isEditing())
        qryPrice->post();
    qryPrice->last();
    // A last row without a key is taken out before writing, so an empty row at the end of the grid
    // is not saved. Only the last row is checked.
    if (!qryPrice->isEmpty() && qryPrice->fieldByName(m_decl.keyField)->asString().trimmed().isEmpty())
        qryPrice->deleteRecord();
    applyChanges();
    // Reached only after a successful write. If applyChanges throws, the form stays in editing
    // mode and the save button can be used again.
    setEditing(false);
}

void TFormGoodsPriceBase::Button1Click()
{
    const QString field = m_decl.batchFields.value(rgField->checkedId()).first;
    TiaoJia(Mode(rgMode->checkedId()), field);
}

// Changes one price field in every row of the current list, not just the current row. For a price
// of 3850 and an amount of 50, Raise gives 3900, Lower gives 3800, and the remaining mode sets the
// price to 50.
void TFormGoodsPriceBase::TiaoJia(Mode mode, const QString &fieldName)
{
    const std::optional<Decimal> v = Decimal::parse(edAmount->text());
    // The amount is checked before the question and before any row is touched. This call must
    // leave the method, since the lines below read the value of v.
    if (!v)
        AbortWithWarning(QStringLiteral("请在价格(吨)中输入正确的价格"));
    if (!Global->Dialog.AskYesNo(QStringLiteral("确定要更新以下表格中钢材价格表吗？"), ApplicationTitle()))
        return;
    // The loop moves the cursor, so a cell or row still being edited is posted first. Such changes
    // are then part of the batch and are written with it.
    DetailGrid->commitEditor();
    if (qryPrice->isEditing())
        qryPrice->post();
    for (qryPrice->first(); !qryPrice->eof(); qryPrice->next()) {
        qryPrice->edit();
        Field *target = qryPrice->fieldByName(fieldName);
        const Decimal now = target->asDecimal();
        const Decimal result = mode == Raise ? now + *v : mode == Lower ? now - *v : *v;
        target->setAsDecimal(Money::roundLedger(result));
        adjustRow(*qryPrice);
        qryPrice->post();
    }
    // One call after the loop puts all rows into a single transaction instead of one per row.
    applyChanges();
    Global->Dialog.ShowWarning(QStringLiteral("批量更新完毕"));
    // Open bills take the new prices from the goods look-up.
    if (DmData) {
        DmData->Look_goods->close();
        DmData->Look_goods->open();
    }
}

void TFormGoodsPriceBase::ToolButton8Click()
{
    // The print template is the same for every declaration. Without the template file the command
    // ends silently.
    const QString path = Report::templatePath(QStringLiteral("FormGoodsPrice"));
    if (!QFileInfo::exists(path))
        return;
    // Each ticked condition names itself; the others print empty.
    const QVariantMap variables{{QStringLiteral("钢材名称"), cbName->isChecked() ? edName->text() : QString()},
                                {QStringLiteral("钢材编码"), cbCode->isChecked() ? edCode->text() : QString()},
                                {QStringLiteral("钢材类别"), cbCategory->isChecked() ? edCategoryName->text() : QString()}};
    report->loadFromFile(path);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        report->setVariable(it.key(), it.value());
    // A declaration without a data name gives the report only the condition variables, not the
    // rows.
    if (!m_decl.reportDataName.isEmpty())
        report->setDataSet(m_decl.reportDataName, qryPrice);
    report->preview(this);
}

void TFormGoodsPriceBase::ToolButton2Click()
{
    // The designer opens the same template that ToolButton8Click prints, so a saved layout is used
    // at the next print.
    report->clear();
    report->designFile(Report::templatePath(QStringLiteral("FormGoodsPrice")), this);
}

bool TFormGoodsPriceBase::ToolButton3Click()
{
    GridExport request;
    request.dataSet = qryPrice;
    request.target.title = QStringLiteral("钢材产品定价");
    request.target.filter = gridExportFilter();
    // The export follows the grid's column order and leaves out columns that have no field in the
    // open list. A column without a caption is headed by its field name.
    for (const GridColumn &column : DetailGrid->columns())
        if (qryPrice->findField(column.field))
            request.columns.append({column.field, column.caption.isEmpty() ? column.field : column.caption});
    return exportGrid(request);
}
