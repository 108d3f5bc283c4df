/*
 * Lets the user edit stored column layouts and import them from files. ColumnLayoutDialog does the
 * shared work from a Recipe that names the table, its keys, the position field and the write mode;
 * the two derived dialogs supply recipes for SETCOL and SETCOLDBTREE. In cached mode edits gather
 * in the dataset until accept() or a move writes them, and in immediate mode a post writes them.
 * Moves update the table directly and then reopen the dataset, since its rows no longer match. The
 * import dialog stands apart and hands its file to ColumnLayout::importFile().
 */
#include "ColumnLayoutDialogs.h"

#include "ColumnLayout.h"

#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name lets code find the button with findChild(), whatever its caption.
QPushButton *button(QWidget *parent, QLayout *layout, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

// Captions are UTF-8 literals and need fromUtf8(); field names are plain ASCII. The group is left
// empty.
GridColumn col(const char *field, int width, const char *caption, bool readOnly = false)
{
    return {QLatin1String(field), width, QString::fromUtf8(caption), readOnly, {}};
}

} // namespace

// --- the shared dialog ---

std::function<int(ColumnLayoutDialog &)> ColumnLayoutDialog::execHook;

// An installed hook replaces exec() entirely, and its result is returned as the dialog's.
int ColumnLayoutDialog::run()
{
    return execHook ? execHook(*this) : exec();
}

// The table and position field go into the SQL text because identifiers cannot be bound, so a
// recipe must hold plain names. Bill and edition are bound as parameters.
ColumnLayoutDialog::ColumnLayoutDialog(SqlConnection *connection, const Recipe &recipe, const QString &billName,
                                       const QString &programName, QWidget *parent)
    : QDialog(parent),
      m_connection(connection),
      m_recipe(recipe),
      m_billName(billName),
      m_programName(programName),
      m_query(std::make_unique<DataSet>(connection,
                                        QStringLiteral("SELECT * FROM %1 WHERE BILLNAME = :BILLNAME "
                                                       "AND PROGRAMNAME = :PROGRAMNAME ORDER BY %2")
                                            .arg(recipe.table, recipe.positionField))),
      m_grid(new DataGrid(this))
{
    setWindowTitle(QStringLiteral("自定义列"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Both parameters have to be set before open(), as they select the rows of the one layout
    // being edited.
    m_query->setParam(QStringLiteral("BILLNAME"), billName);
    m_query->setParam(QStringLiteral("PROGRAMNAME"), programName);
    m_query->setUpdateTable(recipe.table, recipe.keyFields);
    // The write mode decides what 取消 can still undo: cached edits are dropped with the dialog,
    // while immediate ones are already in the table.
    m_query->setWriteMode(recipe.cached ? WriteMode::Cached : WriteMode::Immediate);
    m_query->open();
    m_grid->setObjectName(QStringLiteral("wwDBGrid1"));
    m_grid->setFooterVisible(false);
    m_grid->setDataSet(m_query.get());
    m_grid->setColumns(recipe.columns);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    connect(button(this, buttons, QStringLiteral("向上移动"), "BtnUp"), &QPushButton::clicked, this,
            &ColumnLayoutDialog::moveUp);
    connect(button(this, buttons, QStringLiteral("向下移动"), "BtnDown"), &QPushButton::clicked, this,
            &ColumnLayoutDialog::moveDown);
    // restoreDefaults() is virtual, so the click runs the override of a derived dialog although
    // the base method is named here.
    connect(button(this, buttons, QStringLiteral("恢复缺省值"), "BtnDefault"), &QPushButton::clicked, this,
            &ColumnLayoutDialog::restoreDefaults);
    connect(button(this, buttons, QStringLiteral("确定"), "BtnOK"), &QPushButton::clicked, this,
            &ColumnLayoutDialog::accept);
    connect(button(this, buttons, QStringLiteral("取消"), "BtnCancel"), &QPushButton::clicked, this,
            &ColumnLayoutDialog::reject);
    resize(560, 420);
}

// Defined here, where DataSet is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
ColumnLayoutDialog::~ColumnLayoutDialog() = default;

void ColumnLayoutDialog::accept()
{
    // The order matters: the open cell editor goes into the record, the record is posted, and only
    // then are the pending updates looked at. Leaving out a step would lose the last value typed.
    m_grid->commitEditor();
    if (m_query->isEditing())
        m_query->post();
    if (m_query->hasPendingUpdates()) {
        // If applyUpdates() throws, neither commit() nor QDialog::accept() is reached, so the
        // dialog stays open with the user's edits.
        TransactionScope scope(*m_connection);
        m_query->applyUpdates();
        scope.commit();
    }
    QDialog::accept();
}

void ColumnLayoutDialog::restoreDefaults()
{
    m_grid->commitEditor();
    if (!m_query->isActive() || m_query->isEmpty())
        return;
    if (m_query->isEditing())
        m_query->post();
    // recNo() is below 0 when no row is current; the cursor then ends on the first row.
    const int current = qMax(m_query->recNo(), 0);
    m_query->disableControls();
    // The controls must be switched on again before the exception goes on, or the grid would stay
    // frozen.
    try {
        for (int row = 0; row < m_query->recordCount(); ++row) {
            m_query->setRecNo(row);
            m_query->edit();
            // Each pair is target and source: LEN takes the value of QSLEN, for instance. In
            // cached mode the result is still pending, so 取消 drops it.
            for (const auto &[target, source] : m_recipe.defaults)
                m_query->setFieldValue(target, m_query->fieldValue(source));
            m_query->post();
        }
    } catch (...) {
        m_query->enableControls();
        throw;
    }
    m_query->setRecNo(current);
    m_query->enableControls();
}

void ColumnLayoutDialog::moveUp()
{
    // Row numbers start at 0, so the top row stays where it is, and so does a dataset without a
    // current row.
    if (m_query->recNo() > 0)
        exchangeWith(m_query->recNo() - 1);
}

void ColumnLayoutDialog::moveDown()
{
    // The lower bound keeps a missing current row (-1) from being taken for the row above the
    // first.
    if (m_query->recNo() >= 0 && m_query->recNo() < m_query->recordCount() - 1)
        exchangeWith(m_query->recNo() + 1);
}

QVariant ColumnLayoutDialog::temporaryPosition() const
{
    // The value takes the type of the position field, text or number. The exchange relies on no
    // row of the layout standing at 999 already.
    return m_query->fieldByName(m_recipe.positionField)->dataType() == FieldType::String ? QVariant(QStringLiteral("999"))
                                                                                          : QVariant(999);
}

// The two rows exchange their positions through a free one, so the key
// stays unique at every step; the pending edits go with the move, all in
// one transaction.
void ColumnLayoutDialog::exchangeWith(int neighbour)
{
    // An edit still open in the grid is posted first, so that it is among the pending updates
    // written with the move.
    m_grid->commitEditor();
    if (m_query->isEditing())
        m_query->post();
    // Reads a row's key values without moving the cursor. They are collected before anything is
    // written, because the UPDATE statements find their rows by them.
    const auto keysOf = [this](int row) {
        QVariantMap keys;
        for (const QString &name : std::as_const(m_recipe.keyFields))
            keys.insert(name, m_query->rowValue(row, m_query->fieldByName(name)->index()));
        return keys;
    };
    const QString position = m_recipe.positionField;
    const int moved = m_query->recNo();
    QVariantMap movedKeys = keysOf(moved);
    QVariantMap neighbourKeys = keysOf(neighbour);
    // a is the position of the moved row and b that of its neighbour, both as they were before the
    // exchange.
    const QVariant a = m_query->rowValue(moved, m_query->fieldByName(position)->index());
    const QVariant b = m_query->rowValue(neighbour, m_query->fieldByName(position)->index());

    // Writes one position to the row with these keys. Values are added in the order of the
    // placeholders, first those of SET and then those of WHERE, so a new placeholder needs its
    // value at the same point.
    const auto place = [this, &position](QVariantMap &keys, const QVariant &value) {
        QStringList sets{position + QStringLiteral(" = ?")};
        QVariantList values{value};
        // The second position field gets the same value, which keeps DBColIndex equal to DBIndex
        // after a move in a tree list.
        if (!m_recipe.alsoMoved.isEmpty()) {
            sets << m_recipe.alsoMoved + QStringLiteral(" = ?");
            values << value;
        }
        QStringList where;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            where << it.key() + QStringLiteral(" = ?");
            values << it.value();
        }
        m_connection->execCommand(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(m_recipe.table, sets.join(QStringLiteral(", ")),
                                           where.join(QStringLiteral(" AND "))),
                                  values);
        // Where the position is part of the key, as ID is in SETCOL, the remembered key has to
        // follow. Otherwise the third step would look for the row under its old number and miss
        // it.
        if (keys.contains(position))
            keys[position] = value;
    };
    {
        TransactionScope scope(*m_connection);
        // Pending updates go first: rows added by offerColumns() are not in the table until then,
        // and the UPDATE statements would find nothing.
        if (m_query->hasPendingUpdates())
            m_query->applyUpdates();
        // Example with rows "02" and "03", moving the first down: "02" goes to "999", "03" goes to
        // "02", then "999" goes to "03".
        place(movedKeys, temporaryPosition());
        place(neighbourKeys, a);
        place(movedKeys, b);
        scope.commit();
    }
    // The moved row now stands at b, so the cursor follows it and the button can be pressed again
    // to move it further.
    reopenOn(b);
}

void ColumnLayoutDialog::reopenOn(const QVariant &position)
{
    // The UPDATE statements went past the dataset, so it is read again to show the new order; the
    // row is then found by its position, as row numbers have changed.
    m_query->close();
    m_query->open();
    m_query->locate(m_recipe.positionField, position);
}

// --- SETCOL ---

TDlgFrmSETCOL::TDlgFrmSETCOL(SqlConnection *connection, const QString &billName, const QString &programName,
                             QWidget *parent)
    : ColumnLayoutDialog(connection,
                         {QStringLiteral("SETCOL"),
                          {QStringLiteral("BILLNAME"), QStringLiteral("ProgramName"), QStringLiteral("ID")},
                          QStringLiteral("ID"),
                          {},
                          {col("ID", 6, "序号", true), col("QSCHINESENAME", 16, "缺省名称", true),
                           col("CHINESENAME", 16, "列名称"), col("LEN", 6, "列宽"), col("SHOWFLAG", 10, "是否显示"),
                           col("FGROUP", 10, "列分组")},
                          {{QStringLiteral("LEN"), QStringLiteral("QSLEN")},
                           {QStringLiteral("CHINESENAME"), QStringLiteral("QSCHINESENAME")},
                           {QStringLiteral("SHOWFLAG"), QStringLiteral("QSSHOWFLAG")}},
                          true},
                         billName, programName, parent)
{
    // The first row speaks for the whole layout. An empty layout, or a NULL or 0 in HAVEGROUP,
    // counts as not grouped.
    DataSet *rows = query();
    const bool grouped = !rows->isEmpty()
                         && rows->rowValue(0, rows->fieldByName(QStringLiteral("HAVEGROUP"))->index()).toInt() != 0;
    if (!grouped) {
        // FGROUP has to stay the last column of the recipe above, because it is removed by place
        // and not by name.
        QList<GridColumn> columns = grid()->columns();
        columns.removeLast();
        grid()->setColumns(columns);
    }
}

// Acts only on an open and empty layout, so stored rows are never mixed with offered ones. The new
// rows are posted to the cached dataset and reach the table with accept() or a move.
void TDlgFrmSETCOL::offerColumns(const QStringList &entries)
{
    DataSet *rows = query();
    if (!rows->isActive() || !rows->isEmpty())
        return;
    const QList<GridColumn> columns = parseColumnList(entries);
    // One column with a group is enough; the flag then goes into HAVEGROUP of every row, which is
    // why it is worked out before the rows are built.
    bool grouped = false;
    for (const GridColumn &c : columns)
        grouped = grouped || !c.group.isEmpty();
    rows->disableControls();
    int position = 0;
    for (const GridColumn &c : columns) {
        if (c.field.isEmpty())
            continue;
        // The number goes up only for columns with a field, so a skipped entry leaves no gap: the
        // first two kept become "01" and "02".
        const QString id = QStringLiteral("%1").arg(++position, 2, 10, QLatin1Char('0'));
        // A width of 0 or less is stored as 10, both as the current value and as the default.
        const QString width = QString::number(c.width > 0 ? c.width : 10);
        rows->append();
        const QList<QPair<const char *, QVariant>> values{
            {"BILLNAME", billName()},   {"ProgramName", programName()}, {"ID", id},
            {"FEILDNAME", c.field},     {"LEN", width},                 {"CHINESENAME", c.caption},
            {"FABC", c.readOnly ? QStringLiteral("T") : QStringLiteral("F")},
            {"FGROUP", c.group},        {"SHOWFLAG", 1},                {"HAVEGROUP", grouped ? 1 : 0},
            {"QSLEN", width},           {"QSCHINESENAME", c.caption},   {"QSSHOWFLAG", 1}};
        for (const auto &[field, value] : values)
            rows->setFieldValue(QLatin1String(field), value);
        rows->post();
    }
    // Appending leaves the cursor on the last new row; the dialog should start at the top.
    rows->first();
    rows->enableControls();
}

// --- SETCOLDBTREE ---

TDlgFrmSETDBTreeCol::TDlgFrmSETDBTreeCol(SqlConnection *connection, const QString &listName,
                                         const QString &programName, QWidget *parent)
    : ColumnLayoutDialog(connection,
                         {QStringLiteral("SETCOLDBTREE"),
                          {QStringLiteral("BILLNAME"), QStringLiteral("ProgramName"), QStringLiteral("FEILDNAME")},
                          QStringLiteral("DBIndex"),
                          QStringLiteral("DBColIndex"),
                          {col("DBIndex", 10, "序号"), col("QSDBCaption", 20, "缺省名称"), col("DBCaption", 20, "列名称"),
                           col("DBWidth", 10, "列宽"), col("DBVisible", 5, "是否显示")},
                          {},
                          false},
                         listName, programName, parent)
{
}

// Copies the QS columns back in one statement on the table itself, where the base method goes row
// by row through the dataset. An open edit is posted first, so the reopening does not meet a
// dataset in edit state. The result is stored at once, and 取消 does not take it back.
void TDlgFrmSETDBTreeCol::restoreDefaults()
{
    grid()->commitEditor();
    if (query()->isEditing())
        query()->post();
    connection()->execCommand(QStringLiteral("UPDATE SETCOLDBTREE SET DBVisible = QSDBVisible, DBIndex = QSDBIndex, "
                                             "DBColIndex = QSDBColIndex, DBWidth = QSDBWidth, DBCaption = QSDBCaption "
                                             "WHERE BILLNAME = ? AND PROGRAMNAME = ?"),
                              {billName(), programName()});
    reopenOn(0);
}

void ShowTreeColumnLayout(SqlConnection *connection, const QString &listName, const QString &programName,
                          QWidget *parent)
{
    // exec() blocks until the dialog closes. Changes are written as rows are posted, so there is
    // no result to hand back to the caller.
    TDlgFrmSETDBTreeCol dialog(connection, listName, programName, parent);
    dialog.exec();
}

// --- import ---

TDlgFrmTxtInToDBSETCOL::TDlgFrmTxtInToDBSETCOL(SqlConnection *connection, const QString &programName,
                                               QWidget *parent)
    : QDialog(parent), m_connection(connection), m_programName(programName), m_file(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("导入列设置参数向导"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择外部文件名称："), this));
    auto *fileRow = new QHBoxLayout;
    layout->addLayout(fileRow);
    // The path cannot be typed; it comes in through setFileName(), from browse() or from a caller.
    m_file->setReadOnly(true);
    fileRow->addWidget(m_file, 1);
    connect(button(this, fileRow, QStringLiteral("浏览..."), "BtnBrowse"), &QPushButton::clicked, this,
            &TDlgFrmTxtInToDBSETCOL::browse);
    layout->addWidget(new QLabel(QStringLiteral("导入的文本文件格式应该如下："), this));
    auto *sample = new QListWidget(this);
    sample->addItems({QStringLiteral("货品编号,数量,单价"), QStringLiteral("111,12.3,34.5"),
                      QStringLiteral("333,11.9,97.1"), QStringLiteral("216,5.1,1.5")});
    layout->addWidget(sample);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    connect(button(this, buttons, QStringLiteral("导入数据库"), "BtnImport"), &QPushButton::clicked, this,
            &TDlgFrmTxtInToDBSETCOL::importData);
    connect(button(this, buttons, QStringLiteral("关闭"), "BtnClose"), &QPushButton::clicked, this,
            &QDialog::reject);
}

void TDlgFrmTxtInToDBSETCOL::setFileName(const QString &path)
{
    m_file->setText(path);
}

QString TDlgFrmTxtInToDBSETCOL::fileName() const
{
    return m_file->text();
}

void TDlgFrmTxtInToDBSETCOL::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("请选择外部文件名"), {},
                                                      QStringLiteral("文本文件(*.txt)"));
    // An empty path means the file dialog was cancelled; the earlier choice then stays.
    if (!path.isEmpty())
        setFileName(path);
}

void TDlgFrmTxtInToDBSETCOL::importData()
{
    if (fileName().trimmed().isEmpty())
        AbortWithWarning(QStringLiteral("请先选择外部文件"));
    // Only a refused file becomes a warning here; other errors, such as those of the database, go
    // on to the caller. The success message below depends on AbortWithWarning() leaving the
    // method.
    try {
        ColumnLayout::importFile(*m_connection, fileName().trimmed(), m_programName);
    } catch (const InputRefused &e) {
        AbortWithWarning(e.message());
    }
    Global->Dialog.ShowInformation(QStringLiteral("成功导入"));
}
