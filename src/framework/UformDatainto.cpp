/*
 * Imports goods, vendors or clients from an Excel sheet in a three-page wizard. Page 1 picks the
 * file and table, page 2 pairs sheet columns with dictionary fields, and page 3 shows the rows
 * that passed the checks beside those that were refused. next() drives the steps: it reads the
 * sheet, then buildRows() checks it and fills the staged model, then finish() has addRows() insert
 * what is staged. The checks live in cellRefusal(), which serves both the first pass over the
 * sheet and later edits on page 3. The lists of fields, rules and required flags run parallel to
 * the pairs, so one column index fits them all.
 */
#include "UformDatainto.h"

#include "core/FormRegistry.h"
#include "core/ProgressWindow.h"
#include "core/UErrorLog.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "database/KeyProcedures.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// A value shown in a reject line is cut to this length.
constexpr int ShownLength = 30;

// 取消 pressed while the rows were being added.
struct ImportCancelled
{
};

// Holds an item's index in the sheet's columns or in m_dict. The item's row in the list shifts as
// others are paired and removed, but this index does not, so it still finds the right column or
// field and lets putBack restore the order.
const int PositionRole = Qt::UserRole;

QListWidgetItem *listItem(const QString &text, int position)
{
    auto *item = new QListWidgetItem(text);
    item->setData(PositionRole, position);
    return item;
}

} // namespace

// The rows that will be added, as their cells' texts; an edit is checked
// as the sheet's cells were.
class TformDatainto::StagedRows : public QAbstractTableModel
{
public:
    StagedRows(TformDatainto *wizard)
        : QAbstractTableModel(wizard), m_wizard(wizard) {}

    // The three arguments replace the whole content together, inside a model reset, so that the
    // view never sees rows from one import under the captions of another. rowNumbers runs parallel
    // to rows and gives each its number in the sheet.
    void reset(const QStringList &captions, QList<QStringList> rows, QList<int> rowNumbers)
    {
        beginResetModel();
        m_captions = captions;
        m_rows = std::move(rows);
        m_rowNumbers = std::move(rowNumbers);
        endResetModel();
    }
    const QList<QStringList> &rows() const { return m_rows; }
    const QStringList &row(int r) const { return m_rows[r]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_captions.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        // value() gives an empty string where a row has fewer cells than there are captions.
        return m_rows[index.row()].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return m_captions.value(section);
        // The sheet's row number, not the position in this list, so the rows here and the reject
        // lines count alike: after a refused row 3, the row headed 第4行 follows the one headed 第2行.
        return QStringLiteral("第%1行").arg(m_rowNumbers.value(section));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // Trims the text as buildRows does, then puts it through the same checks. Returning false
    // leaves the old text in place, so a staged row does not take a value that cellRefusal turns
    // down.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        const QString text = value.toString().trimmed();
        // An unchanged cell is accepted without a check or a change signal.
        if (text == m_rows[index.row()][index.column()])
            return true;
        // The row index is passed so that a code is compared with the other staged rows but not
        // with itself.
        const QString refusal = m_wizard->cellRefusal(index.row(), index.column(), text);
        if (!refusal.isEmpty()) {
            Global->Dialog.ShowWarning(QStringLiteral("[%1]%2").arg(m_captions[index.column()], refusal));
            return false;
        }
        m_rows[index.row()][index.column()] = text;
        emit dataChanged(index, index);
        return true;
    }

private:
    TformDatainto *m_wizard;
    QStringList m_captions;
    QList<QStringList> m_rows;
    QList<int> m_rowNumbers;
};

TformDatainto::TformDatainto(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("数据的导入"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // Page 1: the file and the table.
    auto *page1 = new QWidget(m_pages);
    auto *p1 = new QVBoxLayout(page1);
    auto *fileBox = new QGroupBox(QStringLiteral("请选择EXCEL表文件："), page1);
    auto *fileRow = new QHBoxLayout(fileBox);
    edFile = new QLineEdit(fileBox);
    btnBrowse = new QPushButton(QStringLiteral("..."), fileBox);
    fileRow->addWidget(edFile);
    fileRow->addWidget(btnBrowse);
    p1->addWidget(fileBox);
    rbGoods = new QRadioButton(QStringLiteral("钢材档案资料"), page1);
    rbVendor = new QRadioButton(QStringLiteral("供应商档案资料"), page1);
    rbClient = new QRadioButton(QStringLiteral("客户档案资料"), page1);
    rbGoods->setChecked(true);
    p1->addWidget(rbGoods);
    p1->addWidget(rbVendor);
    p1->addWidget(rbClient);
    p1->addStretch();
    m_pages->addWidget(page1);

    // Page 2: pairing.
    auto *page2 = new QWidget(m_pages);
    auto *p2 = new QVBoxLayout(page2);
    auto *lists = new QHBoxLayout;
    auto *excelColumn = new QVBoxLayout;
    excelColumn->addWidget(new QLabel(QStringLiteral("EXCEL表字段"), page2));
    lstExcel = new QListWidget(page2);
    excelColumn->addWidget(lstExcel);
    auto *dbColumn = new QVBoxLayout;
    dbColumn->addWidget(new QLabel(QStringLiteral("数据库字段"), page2));
    lstDb = new QListWidget(page2);
    dbColumn->addWidget(lstDb);
    auto *pairButtons = new QVBoxLayout;
    btnPair = new QPushButton(QStringLiteral("匹配"), page2);
    btnDefault = new QPushButton(QStringLiteral("默认匹配"), page2);
    pairButtons->addStretch();
    pairButtons->addWidget(btnPair);
    pairButtons->addWidget(btnDefault);
    pairButtons->addStretch();
    lists->addLayout(excelColumn);
    lists->addLayout(pairButtons);
    lists->addLayout(dbColumn);
    p2->addLayout(lists);
    p2->addWidget(new QLabel(QStringLiteral("匹配表达式："), page2));
    gridPairs = new QTableWidget(0, 2, page2);
    gridPairs->setHorizontalHeaderLabels({QStringLiteral("数据库字段"), QStringLiteral("EXCEL表字段")});
    // Rows of this table must stay in step with m_pairs, because deletePair uses the table's row
    // as an index into it. They change only together with the pairs, not by typing.
    gridPairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPairs->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With this policy the table's context menu is made of its own actions, here the single 删除.
    gridPairs->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteAction = new QAction(QStringLiteral("删除"), gridPairs);
    gridPairs->addAction(deleteAction);
    p2->addWidget(gridPairs);
    m_pages->addWidget(page2);

    // Page 3: what will and what will not be added.
    auto *page3 = new QWidget(m_pages);
    auto *p3 = new QVBoxLayout(page3);
    p3->addWidget(new QLabel(QStringLiteral("以下是可以成功填加的记录："), page3));
    gridRows = new QTableView(page3);
    // Parented to the wizard, which therefore deletes it; the view only refers to it.
    m_staged = new StagedRows(this);
    gridRows->setModel(m_staged);
    p3->addWidget(gridRows);
    p3->addWidget(new QLabel(QStringLiteral("以下是由于某种原因不可以成功填加的记录："), page3));
    lstRejects = new QListWidget(page3);
    p3->addWidget(lstRejects);
    btnExportRejects = new QPushButton(QStringLiteral("导出不能填加的记录"), page3);
    p3->addWidget(btnExportRejects, 0, Qt::AlignLeft);
    m_pages->addWidget(page3);

    auto *buttons = new QHBoxLayout;
    btnPrior = new QPushButton(QStringLiteral("上一步"), this);
    btnNext = new QPushButton(QStringLiteral("下一步"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnPrior->setEnabled(false);

    // The handlers can throw, through AbortWithWarning or an Exception from reading and checking,
    // so they are connected through guarded(). 取消 only rejects the dialog and needs no wrapper.
    connect(btnBrowse, &QPushButton::clicked, this, guarded([this](bool) { browse(); }));
    connect(btnNext, &QPushButton::clicked, this, guarded([this](bool) { next(); }));
    connect(btnPrior, &QPushButton::clicked, this, guarded([this](bool) { prior(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPair, &QPushButton::clicked, this, guarded([this](bool) { pairSelected(); }));
    connect(btnDefault, &QPushButton::clicked, this, guarded([this](bool) { pairByName(); }));
    connect(deleteAction, &QAction::triggered, this, guarded([this](bool) { deletePair(); }));
    connect(btnExportRejects, &QPushButton::clicked, this, guarded([this](bool) { exportRejects(); }));
    resize(640, 480);
}

TformDatainto::~TformDatainto() = default;

// Goods is the fallback when neither of the other two buttons is checked. The name is also used to
// build the key column, such as VENDORID for VENDOR, so it must stay a bare table name.
QString TformDatainto::targetTable() const
{
    return rbVendor->isChecked() ? QStringLiteral("VENDOR")
           : rbClient->isChecked() ? QStringLiteral("CLIENT")
                                   : QStringLiteral("GOODS");
}

// Counts from 1, while the stack counts from 0: index 2 is page 3.
int TformDatainto::page() const
{
    return m_pages->currentIndex() + 1;
}

void TformDatainto::browse()
{
    OpenFileRequest request;
    request.filter = QStringLiteral("*.xls|*.xls");
    request.defaultSuffix = QStringLiteral("xls");
    const QString file = DialogService::instance().openFileName(request);
    // An empty name means that no file was chosen; the path already entered stays.
    if (!file.isEmpty())
        edFile->setText(file);
}

void TformDatainto::next()
{
    switch (page()) {
    case 1:
        // Fixed when page 1 is left. The later steps use m_table rather than the radio buttons, so
        // the dictionary, the checks and the insert agree on one table.
        m_table = targetTable();
        if (edFile->text().trimmed().isEmpty()) {
            Global->Dialog.ShowError(QStringLiteral("没有选择Excel表！"));
            return;
        }
        try {
            // If reading throws, m_sheet is not assigned and the wizard stays on page 1, where
            // another file can be given.
            m_sheet = ReadXlsSheet(edFile->text().trimmed(), QStringLiteral("Sheet1"));
        } catch (const Exception &e) {
            Global->Dialog.ShowError(e.message());
            return;
        }
        showPage2();
        break;
    case 2:
        buildRows();
        break;
    default:
        finish();
        break;
    }
}

void TformDatainto::prior()
{
    if (page() == 2) {
        m_pairs.clear();
        m_pages->setCurrentIndex(0);
        btnPrior->setEnabled(false);
    } else if (page() == 3) {
        // Going back from page 3 builds page 2 afresh, so the pairs have to be made again.
        showPage2();
    }
}

// Entered from page 1 and from page 3 alike, so it resets everything the page shows: the button's
// caption, the dictionary, the pairs and both lists. The lists are filled in the order of
// m_sheet.columnNames and m_dict, and each item keeps its index there.
void TformDatainto::showPage2()
{
    m_pages->setCurrentIndex(1);
    btnPrior->setEnabled(true);
    btnNext->setText(QStringLiteral("下一步"));
    m_dict.clear();
    QSqlQuery q = DmData->cntRemote->exec(
        QStringLiteral("select tableName, fieldName, chineseName, ExeclInMUST from Sys_DictTable "
                       "where tablename = ? and ExeclIn = 1 ORDER BY SortNo"),
        {m_table});
    // The third value marks a field as required; buildRows refuses to go on while such a field is
    // unpaired.
    while (q.next())
        m_dict << DictField{q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toInt() == 1};
    m_pairs.clear();
    gridPairs->setRowCount(0);
    lstExcel->clear();
    lstDb->clear();
    for (int i = 0; i < m_sheet.columnNames.size(); ++i)
        lstExcel->addItem(listItem(m_sheet.columnNames[i], i));
    for (int i = 0; i < m_dict.size(); ++i)
        lstDb->addItem(listItem(m_dict[i].chineseName, i));
}

void TformDatainto::pairSelected()
{
    QListWidgetItem *field = lstDb->currentItem();
    // AbortWithWarning has to leave the function, as field is dereferenced below; the same goes
    // for column.
    if (!field)
        AbortWithWarning(QStringLiteral("请选择数据库字段"));
    QListWidgetItem *column = lstExcel->currentItem();
    if (!column)
        AbortWithWarning(QStringLiteral("请选择EXCEL表字段"));
    // The pair copies positions and texts before the items are deleted. Deleting an item also
    // takes it out of its list, so a field or column cannot be paired twice.
    m_pairs << Pair{field->data(PositionRole).toInt(), column->data(PositionRole).toInt(), field->text(), column->text()};
    delete field;
    delete column;
    const int row = gridPairs->rowCount();
    gridPairs->insertRow(row);
    gridPairs->setItem(row, 0, new QTableWidgetItem(m_pairs.last().data));
    gridPairs->setItem(row, 1, new QTableWidgetItem(m_pairs.last().excel));
}

void TformDatainto::pairByName()
{
    // Runs from the end, because removing item f shifts only the items after it, which have been
    // visited already. Where several fields carry one caption the last is paired first, in line
    // with dictField, which also prefers the last.
    for (int f = lstDb->count() - 1; f >= 0; --f) {
        const QString caption = lstDb->item(f)->text();
        for (int c = 0; c < lstExcel->count(); ++c) {
            if (lstExcel->item(c)->text() != caption)
                continue;
            m_pairs << Pair{lstDb->item(f)->data(PositionRole).toInt(), lstExcel->item(c)->data(PositionRole).toInt(),
                            caption, caption};
            // takeItem hands the item over to the caller, hence the delete. The shifted indexes in
            // lstExcel do no harm, since the inner loop ends with this match.
            delete lstExcel->takeItem(c);
            delete lstDb->takeItem(f);
            const int row = gridPairs->rowCount();
            gridPairs->insertRow(row);
            gridPairs->setItem(row, 0, new QTableWidgetItem(caption));
            gridPairs->setItem(row, 1, new QTableWidgetItem(caption));
            break;
        }
    }
    // Pairs made by hand beforehand count too: the warning comes only when there are none at all.
    if (m_pairs.isEmpty())
        Global->Dialog.ShowWarning(QStringLiteral("没有所匹配的字段，注意：字段是以名称互相匹配的！"));
}

// Back before the first item whose kept position is larger.
void TformDatainto::putBack(QListWidget *list, const QString &text, int position)
{
    // The end is the default, for a position larger than all those listed. With positions 0, 1 and
    // 4 in the list, position 2 goes in at index 2, before the 4.
    int at = list->count();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(PositionRole).toInt() > position) {
            at = i;
            break;
        }
    list->insertItem(at, listItem(text, position));
}

void TformDatainto::deletePair()
{
    const int row = gridPairs->currentRow();
    if (m_pairs.isEmpty() || row < 0 || row >= m_pairs.size())
        return;
    // Taken out by value, because both lists still need its texts and positions after it has left
    // m_pairs.
    const Pair pair = m_pairs.takeAt(row);
    putBack(lstDb, pair.data, pair.s);
    putBack(lstExcel, pair.excel, pair.e);
    gridPairs->removeRow(row);
}

// Gives null for an unknown caption. The pointer leads into m_dict and is good only until
// showPage2 fills that list again.
const TformDatainto::DictField *TformDatainto::dictField(const QString &caption) const
{
    // When several rows carry the caption, the last one counts.
    for (int i = int(m_dict.size()) - 1; i >= 0; --i)
        if (m_dict[i].chineseName == caption)
            return &m_dict[i];
    return nullptr;
}

QString TformDatainto::fieldOf(const QString &caption) const
{
    const DictField *f = dictField(caption);
    return f ? f->fieldName : QString();
}

int TformDatainto::stagedRows() const
{
    return m_staged->rowCount();
}

// Returns the first reason against a value, or an empty string if it may stand. A negative row
// means the value is not staged yet: buildRows passes -1 and compares codes within the sheet
// itself, while an edit passes its row and is compared with the other staged rows. The column
// indexes and key sets must have been set by buildRows.
QString TformDatainto::cellRefusal(int row, int column, const QString &text) const
{
    // A field the dictionary requires needs a value in every row, as its form does.
    if (text.isEmpty() && column != m_code && column != m_parent && m_required.value(column))
        return QStringLiteral("不能为空");
    // Columns without a rule hold null here and skip this check.
    if (const ColumnRule *rule = m_rules.value(column)) {
        const QString refusal = rule->refusal(text);
        if (!refusal.isEmpty())
            return refusal;
    }
    if (column == m_code) {
        if (text.isEmpty())
            return QStringLiteral("编号为空");
        if (m_storedCodes.contains(text))
            return QStringLiteral("编号已经存在");
        if (row >= 0)
            for (int r = 0; r < m_staged->rowCount(); ++r)
                if (r != row && m_staged->row(r).value(m_code) == text)
                    return QStringLiteral("编号重复");
    }
    // The category or area must exist already; the import does not create one.
    if (column == m_parent && !m_parents.contains(text))
        return m_table == QLatin1String("GOODS") ? QStringLiteral("配件类别编号没有找到") : QStringLiteral("地区编号没有找到");
    return {};
}

// A row's values as a reject line shows them, a long one cut.
QString TformDatainto::rowText(const QStringList &values) const
{
    QStringList shown;
    for (const QString &v : values)
        shown << (v.size() > ShownLength ? v.left(ShownLength) + QStringLiteral("…") : v);
    return shown.join(QLatin1Char(','));
}

void TformDatainto::buildRows()
{
    // What is still in lstDb has not been paired, so a required field found here has no column to
    // come from.
    for (int i = 0; i < lstDb->count(); ++i) {
        const DictField *f = dictField(lstDb->item(i)->text());
        if (f && f->must)
            AbortWithWarning(QLatin1Char('[') + f->chineseName + QLatin1Char(']') + QStringLiteral("为必选字段，请选择！"));
    }
    if (m_pairs.isEmpty()) {
        Global->Dialog.ShowError(QStringLiteral("没有选择匹配的项目！"));
        return;
    }
    // m_fields, captions and m_required are filled in one pass over the pairs, so index i means
    // the same column in each, in m_rules and in a row's values.
    m_fields.clear();
    QStringList captions;
    m_required.clear();
    for (const Pair &p : std::as_const(m_pairs)) {
        m_fields << fieldOf(p.data);
        captions << p.data;
        const DictField *f = dictField(p.data);
        m_required << (f && f->must);
    }
    // Finds a field's index among the pairs, ignoring case. It throws when the field is not
    // paired, so CODE and the category or area field are needed even if the dictionary does not
    // mark them as required.
    const auto column = [this](const QString &field) {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        throw Exception(QStringLiteral("没有匹配字段%1，不能检查导入的数据").arg(field));
    };
    m_code = column(QStringLiteral("CODE"));
    const bool goods = m_table == QLatin1String("GOODS");
    m_parent = column(goods ? QStringLiteral("LCODE") : QStringLiteral("AREAID"));

    // What the table's columns take and the keys the rows may name, read once.
    SqlConnection *c = DmData->cntRemote;
    m_columns = TableColumns::read(*c, m_table);
    // Refilled each time m_columns is read, one entry for each field in order. An entry may be
    // null; cellRefusal and addRows both allow for that.
    m_rules.clear();
    for (const QString &field : std::as_const(m_fields))
        m_rules << m_columns.rule(field);
    // The keys are trimmed as the sheet's cells are, so trailing blanks in the table do not
    // prevent a match.
    const auto keys = [c](const QString &sql) {
        QSet<QString> out;
        QSqlQuery q = c->exec(sql);
        while (q.next())
            out.insert(q.value(0).toString().trimmed());
        return out;
    };
    m_storedCodes = keys(QStringLiteral("SELECT CODE FROM %1 WHERE CODE IS NOT NULL").arg(m_table));
    m_parents = keys(goods ? QStringLiteral("SELECT LCODE FROM GoodsTypeNew") : QStringLiteral("SELECT LCODE FROM AREA"));
    // Drops the rows of an earlier pass before the new check begins.
    m_staged->reset(captions, {}, {});

    const int total = int(m_sheet.rows.size());
    std::unique_ptr<ProgressWindow> progress;
    if (total > ProgressFrom)
        progress = std::make_unique<ProgressWindow>(QStringLiteral("正在检查Excel表中的%1行数据……").arg(total), total, this);
    QStringList rejects;
    QList<QStringList> accepted;
    QList<int> acceptedRows;
    QSet<QString> codesSeen;
    for (int r = 0; r < total; ++r) {
        if (progress && !progress->step(r))
            return;         // back on page 2, nothing changed
        const QStringList &sheetRow = m_sheet.rows[r];
        // Where the sheet gives no row number, the first data row counts as 2, as if a heading
        // stood in row 1: r = 0 gives 2, r = 5 gives 7.
        const int rowNumber = m_sheet.rowNumbers.value(r, r + 2);
        QStringList values;
        values.reserve(m_pairs.size());
        // A sheet row that ends early yields empty texts for its missing cells, so values has one
        // entry for each pair.
        for (const Pair &p : std::as_const(m_pairs))
            values << sheetRow.value(p.e).trimmed();
        QString shown;
        bool refused = false;
        // Adds one line for each refused cell, so one row can appear several times. The row's text
        // is put together at its first refusal and reused for the others.
        const auto reject = [&](int col, const QString &reason) {
            if (shown.isEmpty())
                shown = rowText(values);
            rejects << QStringLiteral("第%1行[%2]%3:%4").arg(rowNumber).arg(m_pairs[col].excel, reason, shown);
            refused = true;
        };
        // Each cell against its column, the code and the category or area
        // against the books (in that order), the code against the rows above.
        QList<int> order;
        // The code and the parent column are left out here and appended below, so their reasons
        // come last in the list.
        for (int col = 0; col < values.size(); ++col)
            if (col != m_code && col != m_parent)
                order << col;
        order << m_code << m_parent;
        for (int col : std::as_const(order)) {
            const QString refusal = cellRefusal(-1, col, values[col]);
            if (!refusal.isEmpty())
                reject(col, refusal);
            else if (col == m_code && codesSeen.contains(values[col]))
                reject(col, QStringLiteral("编号重复"));
        }
        // The code is remembered even if the row was refused. If rows 2 and 5 both carry A1 and
        // row 2 fails for another reason, row 5 is still reported as 编号重复.
        codesSeen.insert(values[m_code]);
        if (!refused) {
            accepted << values;
            acceptedRows << rowNumber;
        }
    }
    progress.reset();

    m_rejects = rejects;
    m_pages->setCurrentIndex(2);
    btnNext->setText(QStringLiteral("完成"));
    // Captions, rows and numbers go in together; both lists are moved and must not be used
    // afterwards.
    m_staged->reset(captions, std::move(accepted), std::move(acceptedRows));
    for (int col = 0; col < captions.size(); ++col)
        gridRows->setColumnWidth(col, 20 * gridRows->fontMetrics().averageCharWidth());
    lstRejects->clear();
    lstRejects->addItems(m_rejects);
}

void TformDatainto::exportRejects()
{
    SaveFileRequest request;
    request.filter = QStringLiteral("*.txt|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    const QString file = DialogService::instance().saveFileName(request);
    if (file.isEmpty())
        return;
    QFile out(file);
    // Text mode writes each line end in the platform's form, and an existing file is emptied
    // first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("不能对该文件操作！\n请检查该文件是否被其它程序打开或者是系统错误！"));
    QTextStream stream(&out);
    // Written from m_rejects, the list that page 3 shows, with the long values cut in the same
    // way.
    for (const QString &line : std::as_const(m_rejects))
        stream << line << '\n';
    out.close();
    Global->Dialog.ShowInformation(QStringLiteral("成功导出"));
}

void TformDatainto::finish()
{
    // Kept for the success message; the staged rows do not change while addRows runs.
    const int rows = m_staged->rowCount();
    if (rows == 0) {
        Global->Dialog.ShowInformation(QStringLiteral("没有符合条件的数据可以导入"));
        accept();
        return;
    }
    try {
        addRows();
    } catch (const ImportCancelled &) {
        Global->Dialog.ShowInformation(QStringLiteral("导入已取消，没有添加任何记录。"));
        return;
    } catch (const Exception &e) {
        // What the engine said goes to the log; the user learns what it means.
        WriteErrorLog(QStringLiteral("数据的导入(%1)：%2").arg(m_table, e.message()));
        // The stored codes were read when page 3 was built, so a code added by someone else since
        // then shows up only now, as a duplicate key.
        const QString why = dynamic_cast<const DuplicateKeyError *>(&e)
                                ? QStringLiteral("有记录与数据库中已有的记录重复（可能是其他用户刚刚添加了相同的记录）")
                                : QStringLiteral("数据库没有接受这些记录（详细原因已写入错误日志）");
        Global->Dialog.ShowError(QStringLiteral("导入失败！不明错误。") + QLatin1Char('\n') + why
                                 + QStringLiteral("，没有添加任何记录。"));
        accept();
        return;
    }
    Global->Dialog.ShowInformation(QStringLiteral("成功添加") + QString::number(rows) + QStringLiteral("条记录！"));
    accept();
}

// All rows or none: one transaction, the keys drawn at once, the rows sent
// in bulk.
void TformDatainto::addRows()
{
    const int rows = m_staged->rowCount();
    SqlConnection *c = DmData->cntRemote;
    std::unique_ptr<ProgressWindow> progress;
    if (rows > ProgressFrom)
        progress = std::make_unique<ProgressWindow>(QStringLiteral("正在导入%1条记录……").arg(rows), rows, this);
    TransactionScope scope(*c);
    // One key for each staged row, drawn inside the transaction; keys[r] belongs to row r.
    const QStringList keys = DrawKeys(*c, m_table, rows);
    // The key column is named after the table, GOODSID for GOODS. It comes first, then the paired
    // fields, and each row below must add its values in exactly this order.
    QList<SqlBulk::Column> columns{{m_table + QStringLiteral("ID"), QStringLiteral("VARCHAR(25)")}};
    for (const QString &field : std::as_const(m_fields))
        columns << SqlBulk::Column{field, QString()};
    SqlBulk::RowWriter writer = SqlBulk::RowWriter::inserting(*c, m_table, columns);
    for (int r = 0; r < rows; ++r) {
        // Throwing leaves the scope without a commit, which is what finish() relies on when it
        // reports that nothing was added.
        if (progress && !progress->step(r))
            throw ImportCancelled();
        writer.addText(keys[r]);
        const QStringList &values = m_staged->row(r);
        for (int col = 0; col < m_fields.size(); ++col) {
            const QString &text = values[col];
            // An empty cell is stored as NULL rather than as an empty string. Every column must
            // still get a value, or the ones after it would shift.
            if (text.isEmpty()) {
                writer.addNull();
                continue;
            }
            const ColumnRule *rule = m_rules.value(col);
            // The rule turns the text into the value to be stored; without a rule the text itself
            // is sent.
            writer.addValue(rule ? rule->stored(text) : QVariant(text));
        }
        writer.endRow();
    }
    writer.finish();
    // The last chance to cancel: the rows have been sent but not committed.
    if (progress && !progress->step(rows))
        throw ImportCancelled();
    scope.commit();
}

void ShowDataImport()
{
    // The wizard is a local and exec() blocks until it closes. The result is not used, as the
    // wizard has already told the user how the import ended.
    TformDatainto wizard(QApplication::activeWindow());
    wizard.exec();
}
