/*
 * Lets the user choose a store and conditions on steel items, and previews the matching items
 * through a stored procedure. Showing the dialog or pressing 过滤 reads the widgets into m_choice,
 * passes it to the procedure and opens the list. 全部添加到单据 reads the widgets again and accepts only
 * with a store; the opener then takes the result from choice().
 */
#include "UDLGFormGOODSDR.h"
#include "database/stock/StockCalls.h"

#include "core/Pickers.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataGrid.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// When set, execPick() calls this in place of exec() and compares the returned number with
// QDialog::Accepted, so a pick can run without the modal loop.
std::function<int(TDLGFormGOODSDR &)> TDLGFormGOODSDR::execHook;

namespace {

// Goes to the procedure as the store when none is chosen. m_choice keeps the empty code, so
// Button3Click() still sees that the store is missing.
const QString NotSet = QStringLiteral("GGGG");

} // namespace

TDLGFormGOODSDR::TDLGFormGOODSDR(SqlConnection *connection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    // With neither an argument nor DmData the connection stays null. The store box is then left
    // empty, and Button3Click() refuses for want of a store.
    if (!connection && DmData)
        connection = DmData->cntRemote;
    setWindowTitle(QStringLiteral("选择钢材和仓库"));
    ADOStoredProc1 = new StoredProc(connection, StockCall::GoodsChooser.name(), this);
    // This call passes no values; ToolButton5Click() prepares the same procedure again with the
    // conditions before it opens the list.
    StockCall::GoodsChooser.prepare(*ADOStoredProc1);
    ADOStoredProc1->addCalculatedField(QStringLiteral("LCODENAME"), FieldType::String, 100);
    // The category name is worked out for each row from the code in LCODE, because the grid shows
    // the name. Without DmData the field is left unset.
    ADOStoredProc1->onCalcFields = [](DataSet &ds) {
        if (DmData)
            ds.setFieldValue(QStringLiteral("LCODENAME"), DmData->GetGoodsTypeName(ds.fieldValue(QStringLiteral("LCODE")).toString()));
    };

    ComboBoxSTORE = new QComboBox(this);
    ComboBoxSTORE->setObjectName(QStringLiteral("ComboBoxSTORE"));
    ComboBoxSTORE->setMinimumWidth(180);
    // One entry per store: its four-character code, four blanks, its name.
    if (connection) {
        // The trimmed code is stored as the entry's data, and readChoice() takes the store from
        // there, so the text shown can change freely. Qt makes the first entry added to an empty
        // box current, so the first store by CODE is preselected.
        QSqlQuery stores = connection->exec(QStringLiteral("select STOREID, STOREname from STORE   order by CODE"));
        while (stores.next())
            ComboBoxSTORE->addItem(stores.value(0).toString().trimmed() + QStringLiteral("    ")
                                       + stores.value(1).toString(),
                                   stores.value(0).toString().trimmed());
    }
    CheckBoxLCODE = new QCheckBox(QStringLiteral("钢材类别"), this);
    CheckBoxCODE = new QCheckBox(QStringLiteral("钢材编号"), this);
    CheckBoxNAME = new QCheckBox(QStringLiteral("钢材名称"), this);
    EditLCODE = new QLineEdit(this);
    // The text is only a name looked up from m_categoryCode; typing here would not change the code
    // that is sent, so the category changes through the ":::" button alone.
    EditLCODE->setReadOnly(true);
    EditCODE = new QLineEdit(this);
    EditNAME = new QLineEdit(this);
    auto *pick = new QPushButton(QStringLiteral(":::"), this);
    pick->setMaximumWidth(30);

    auto *conditions = new QGridLayout;
    conditions->addWidget(new QLabel(QStringLiteral("选择仓库"), this), 0, 0);
    conditions->addWidget(ComboBoxSTORE, 0, 1, 1, 2);
    conditions->addWidget(CheckBoxLCODE, 1, 0);
    conditions->addWidget(EditLCODE, 1, 1);
    conditions->addWidget(pick, 1, 2);
    conditions->addWidget(CheckBoxCODE, 2, 0);
    conditions->addWidget(EditCODE, 2, 1, 1, 2);
    conditions->addWidget(CheckBoxNAME, 3, 0);
    conditions->addWidget(EditNAME, 3, 1, 1, 2);
    auto *filter = new QPushButton(QStringLiteral("过滤"), this);
    auto *addAll = new QPushButton(QStringLiteral("全部添加到单据"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    filter->setObjectName(QStringLiteral("ToolButton5"));
    addAll->setObjectName(QStringLiteral("Button3"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {filter, addAll, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(conditions, 1);
    top->addLayout(buttons);

    auto *grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("wwDBGrid1"));
    grid->setColumnList({QStringLiteral("CODE\t12\t钢材编号\tT"), QStringLiteral("NAME\t14\t钢材名称\tT"),
                         QStringLiteral("SPECname\t12\t规格\tT"), QStringLiteral("MODELNAME\t8\t材质\tT"),
                         QStringLiteral("MAKEAREA\t8\t产地\tT"), QStringLiteral("UNIT\t4\t单位\tT"),
                         QStringLiteral("LCODENAME\t16\t钢材类别\tT")});
    // The grid is a preview: its cells cannot be edited, and the row selected in it has no effect
    // on choice().
    grid->setEditable(false);
    grid->setFooterVisible(false);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setDataSet(ADOStoredProc1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    resize(720, 460);

    // The filter runs a database call that may throw, and an exception must not leave a Qt slot,
    // so the click goes through the guarded version.
    connect(filter, &QPushButton::clicked, this, [this] { runGuardedFilter(); });
    connect(addAll, &QPushButton::clicked, this, &TDLGFormGOODSDR::Button3Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pick, &QPushButton::clicked, this, &TDLGFormGOODSDR::Button2Click);
}

DataSet *TDLGFormGOODSDR::list()
{
    return ADOStoredProc1;
}

bool TDLGFormGOODSDR::execPick()
{
    return (execHook ? execHook(*this) : exec()) == QDialog::Accepted;
}

// Filters on each show event, so the list for the preselected store appears before any button is
// pressed.
void TDLGFormGOODSDR::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    runGuardedFilter();
}

// Shows a failure of the filter as an error box and leaves the dialog open, so the conditions can
// be changed and tried again.
void TDLGFormGOODSDR::runGuardedFilter()
{
    try {
        ToolButton5Click();
    } catch (const std::exception &e) {
        if (Global)
            Global->Dialog.ShowError(QString::fromUtf8(e.what()));
    }
}

// Builds a fresh choice and replaces m_choice whole, so nothing from an earlier reading survives.
// The tick and the value are kept apart: with 钢材编号 ticked and only blanks typed, codeTicked is
// true but no text is taken. Text beside an unticked box is ignored.
void TDLGFormGOODSDR::readChoice()
{
    GoodsStoreChoice c;
    // An index of -1 means no store is selected and gives an empty code. Otherwise at most four
    // characters are kept, so "A0012" would go on as "A001".
    c.storeCode = ComboBoxSTORE->currentIndex() >= 0 ? ComboBoxSTORE->currentData().toString().left(4).trimmed() : QString();
    c.categoryTicked = CheckBoxLCODE->isChecked();
    if (c.categoryTicked && !m_categoryCode.trimmed().isEmpty())
        c.categoryCode = m_categoryCode;
    c.codeTicked = CheckBoxCODE->isChecked();
    // Trimming serves only the test for blanks; the text itself goes on as typed, with blanks
    // around it.
    if (c.codeTicked && !EditCODE->text().trimmed().isEmpty())
        c.codeText = EditCODE->text();
    c.nameTicked = CheckBoxNAME->isChecked();
    if (c.nameTicked && !EditNAME->text().trimmed().isEmpty())
        c.nameText = EditNAME->text();
    c.costingType = 0;
    m_choice = c;
}

void TDLGFormGOODSDR::ToolButton5Click()
{
    readChoice();
    // All four values are passed on each run, so a condition unticked since the last one does not
    // linger.
    StockCall::GoodsChooser.prepare(*ADOStoredProc1, {.store = m_choice.storeCode.isEmpty() ? NotSet : m_choice.storeCode,
                                                      .category = m_choice.categoryCode,
                                                      .code = m_choice.codeText,
                                                      .name = m_choice.nameText});
    ADOStoredProc1->open();
}

void TDLGFormGOODSDR::Button2Click()
{
    // An empty key replaces the old code and clears the name. The pick does not tick the category
    // box, and the code counts only while that box is ticked.
    m_categoryCode = PickKey(SelectGoodsType);
    EditLCODE->setText(m_categoryCode.isEmpty() || !DmData ? QString() : DmData->GetGoodsTypeName(m_categoryCode));
}

void TDLGFormGOODSDR::Button3Click()
{
    // What is handed on is what the dialog shows now, not what the last
    // 过滤 read: a box ticked since then counts.
    readChoice();
    // The dialog stays open after a refusal, so accept() is reached only with a store in m_choice.
    if (m_choice.storeCode.isEmpty()) {
        Global->Dialog.ShowWarning(QStringLiteral("请先选择仓库"));
        return;
    }
    accept();
}

void registerGoodsStoreChooser()
{
    // A factory is registered, not a dialog: each call makes a new one without arguments, which
    // takes its connection from DmData at that moment.
    PickDialogs::registerDialog(QStringLiteral("TDLGFormGOODSDR"), [] { return std::make_unique<TDLGFormGOODSDR>(); });
}
