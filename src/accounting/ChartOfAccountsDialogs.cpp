/*
 * Shows the chart of accounts one category at a time as a tree, and edits single accounts in a
 * second dialog. The tree is a view over one shared dataset, DmData->LooK_ItemInfo: selecting a
 * node moves the dataset's cursor, and the buttons act on the row under that cursor. After an edit
 * or a deletion reopen() queries again and rebuilds the tree. The edit dialog fills its controls
 * from an AccountEdit, hands the input back through save() and ends the edit with a single
 * finish().
 */
#include "ChartOfAccountsDialogs.h"

#include "FinanceServices.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/SqlConnection.h"
#include "platform/CurrentValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Category n is entry n - 1, so the order must match the category numbers: 1 is 资产 and 5 is 损益.
const char *const CategoryNames[] = {"资产", "负债", "权益", "成本", "损益"};

// The chart dialogs' boxes: the plain box captioned "提示".
DialogButton showNotice(const QString &text, DialogIcon icon = DialogIcon::None,
                        QList<DialogButton> buttons = {DialogButton::Ok})
{
    DialogRequest r;
    r.icon = icon;
    r.caption = QStringLiteral("提示");
    r.text = text;
    r.buttons = buttons;
    // The first button is the default, so the list must not be empty. The delete question passes
    // Ok before Cancel and therefore defaults to Ok.
    r.defaultButton = buttons.first();
    return DialogService::instance().show(r);
}

// Shows a refusal, if there is one.
bool refused(const std::optional<QString> &refusal)
{
    if (refusal)
        showNotice(*refusal);
    // True means stop: the button handlers put this call after || in the test that makes them
    // return.
    return refusal.has_value();
}

QPushButton *button(const QString &caption, QWidget *parent, QLayout *layout)
{
    auto *b = new QPushButton(caption, parent);
    // Push buttons in a dialog are auto-default unless told otherwise and would answer Enter,
    // which the tree needs for activating an item.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

// --- TDLGFormZw_km ---

TDLGFormZw_km::TDLGFormZw_km(int mode, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_tabs(new QTabBar(this)), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("DLGFormZw_km"));
    setWindowTitle(QStringLiteral("会计科目"));
    resize(560, 520);
    for (const char *name : CategoryNames)
        m_tabs->addTab(QString::fromUtf8(name));
    m_tree->setHeaderLabels({QStringLiteral("科目编码"), QStringLiteral("科目名称")});
    m_tree->header()->resizeSection(0, 160);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *buttons = new QVBoxLayout;
    connect(button(QStringLiteral("确定"), this, buttons), &QPushButton::clicked, this, &TDLGFormZw_km::ButtonOKClick);
    connect(button(QStringLiteral("取消"), this, buttons), &QPushButton::clicked, this, &QDialog::reject);
    buttons->addSpacing(16);
    connect(button(QStringLiteral("增加同级"), this, buttons), &QPushButton::clicked, this,
            &TDLGFormZw_km::ButtonAddSameClick);
    connect(button(QStringLiteral("增加下级"), this, buttons), &QPushButton::clicked, this,
            &TDLGFormZw_km::ButtonAddBelowClick);
    connect(button(QStringLiteral("修 改"), this, buttons), &QPushButton::clicked, this,
            &TDLGFormZw_km::ButtonEditClick);
    connect(button(QStringLiteral("删 除"), this, buttons), &QPushButton::clicked, this,
            &TDLGFormZw_km::ButtonDeleteClick);
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(m_tabs);
    left->addWidget(m_tree);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Connected after the tabs are added, because the first addTab() already makes a tab current
    // and would emit currentChanged too early. m_category starts at 1, which fits tab 0, so the
    // reopen() below loads the first category.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { setCategory(index + 1); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { followTree(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this] { TreeDblClick(); });

    // Emptied so that a cancelled dialog does not leave the account of an earlier pick for the
    // caller to read.
    PickedAccountCode.clear();
    PickedAccountName.clear();
    reopen();
}

// The dataset is DmData's, so it is closed here and not deleted.
TDLGFormZw_km::~TDLGFormZw_km()
{
    list()->close();
}

DataSet *TDLGFormZw_km::list() const
{
    return DmData->LooK_ItemInfo;
}

void TDLGFormZw_km::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_tree->setFocus();
}

// Changing the tab emits currentChanged, which calls this method again with the same category.
// From tab 0, setCategory(3) selects index 2, the signal passes 2 + 1 = 3, and that second call
// finds the tab in place and reopens. Returning after the tab change keeps the query from running
// twice.
void TDLGFormZw_km::setCategory(int category)
{
    m_category = category;
    if (m_tabs->currentIndex() != category - 1) {
        m_tabs->setCurrentIndex(category - 1);      // comes back here
        return;
    }
    reopen();
}

// rebuildTree() leaves the first root selected. A non-empty keep then moves the selection to that
// account; if the account is not in this category, the first root stays current.
void TDLGFormZw_km::reopen(const QString &keep)
{
    ChartOfAccounts::OpenCategory(list(), m_category);
    rebuildTree();
    if (!keep.isEmpty())
        selectAccount(keep);
}

void TDLGFormZw_km::rebuildTree()
{
    DataSet *accounts = list();
    // clear() and the inserts can change the current item. The flag makes followTree() ignore
    // that, since a locate() in the middle of the loop would move the cursor the loop is walking.
    m_filling = true;
    m_tree->clear();
    QHash<QString, QTreeWidgetItem *> items;
    QList<QPair<QString, QTreeWidgetItem *>> pending;
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        // Created without a parent, so the item has no owner until the second loop puts it into
        // the tree. Codes are trimmed here and for PrevNO, otherwise padded column values would
        // not match as keys.
        auto *item = new QTreeWidgetItem({currentValue<QString>(accounts, "itembm").trimmed(), currentValue<QString>(accounts, "itemmc").trimmed()});
        items.insert(item->text(0), item);
        pending.append({currentValue<QString>(accounts, "PrevNO").trimmed(), item});
    }
    // Placed in a second pass because a child row may come before its parent row. An account whose
    // PrevNO is empty, not in this category or its own code becomes a root, so no row gets lost.
    for (const auto &[parent, item] : pending) {
        if (QTreeWidgetItem *up = items.value(parent); up && up != item)
            up->addChild(item);
        else
            m_tree->addTopLevelItem(item);
    }
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
    // Cleared before the first root is selected, so that followTree() sees this change and moves
    // the dataset to the same account. The sorted tree may start with a different account than the
    // dataset does.
    m_filling = false;
    accounts->first();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

void TDLGFormZw_km::followTree(QTreeWidgetItem *item)
{
    if (!m_filling && item)
        list()->locate(QStringLiteral("itembm"), item->text(0));
}

// Looks only in the category now loaded and does not switch tabs; an unknown code returns false
// and leaves the selection alone. The code must match the trimmed item text exactly.
bool TDLGFormZw_km::selectAccount(const QString &code)
{
    const QList<QTreeWidgetItem *> found = m_tree->findItems(code, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return false;
    m_tree->setCurrentItem(found.first());
    // setCurrentItem() emits no signal when the item is already current, so the dataset is
    // positioned here as well.
    return list()->locate(QStringLiteral("itembm"), code);
}

QString TDLGFormZw_km::currentCode() const
{
    return list()->isEmpty() ? QString() : currentValue<QString>(list(), "itembm").trimmed();
}

void TDLGFormZw_km::keyPressEvent(QKeyEvent *event)
{
    // Esc picks, as 确定 does.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would turn Esc into reject(); handling it here means that only 取消 among the
        // buttons leaves without a pick.
        ButtonOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// With an empty category the dialog is still accepted, but the picked code and name stay empty as
// the constructor left them. A caller has to check the code, not just the dialog result.
void TDLGFormZw_km::ButtonOKClick()
{
    if (!list()->isEmpty()) {
        PickedAccountCode = currentValue<QString>(list(), "itembm").trimmed();
        PickedAccountName = currentValue<QString>(list(), "itemmc").trimmed();
    }
    accept();
}

// Picks only in mode 3 and only on an account without children. On a parent account the activation
// does nothing here, so a double-click can be used to open or close the branch.
void TDLGFormZw_km::TreeDblClick()
{
    if (m_mode != 3 || list()->isEmpty())
        return;
    QTreeWidgetItem *item = m_tree->currentItem();
    if (item && item->childCount() == 0)
        ButtonOKClick();
}

// The code is remembered first because the edit may leave the list closed, empty or on a row
// without a code. In those cases the old account is selected again; otherwise the row the edit
// ended on is, such as a newly added one.
void TDLGFormZw_km::editAccount(int mode)
{
    const QString before = currentCode();
    ShowAccountEdit(mode, m_category);
    // The rebuild after the edit may have changed levels and names.
    const QString added = list()->isActive() && !list()->isEmpty() ? currentValue<QString>(list(), "itembm").trimmed() : before;
    reopen(added.isEmpty() ? before : added);
}

// Has no test for an empty list, unlike the other maintenance buttons, so it also opens the edit
// dialog in a category that has no accounts yet.
void TDLGFormZw_km::ButtonAddSameClick()
{
    editAccount(ChartOfAccounts::AddSameLevel);
}

void TDLGFormZw_km::ButtonAddBelowClick()
{
    // The empty test comes first so that the refusal rule is asked only when there is a current
    // row.
    if (list()->isEmpty() || refused(ChartOfAccounts::AddBelowRefusal(list())))
        return;
    editAccount(ChartOfAccounts::AddBelow);
}

void TDLGFormZw_km::ButtonEditClick()
{
    if (!list()->isEmpty())
        editAccount(ChartOfAccounts::Change);
}

void TDLGFormZw_km::ButtonDeleteClick()
{
    if (list()->isEmpty() || refused(ChartOfAccounts::DeleteRefusal(list())))
        return;
    if (showNotice(QStringLiteral("科目删除后不可恢复，确认要删除？"), DialogIcon::Question,
                   {DialogButton::Ok, DialogButton::Cancel})
        != DialogButton::Ok)
        return;
    // Reopens without a code to keep, since the current one is gone; the first root becomes
    // current. If the deletion reports false, list and tree stay as they are.
    if (ChartOfAccounts::DeleteCurrent(list()))
        reopen();
}

// --- TDLGFormZw_kmEDIT ---

TDLGFormZw_kmEDIT::TDLGFormZw_kmEDIT(DataSet *list, int mode, int category, QWidget *parent)
    : QDialog(parent), m_parentPart(new QLabel(this)), m_segment(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_currency(new QComboBox(this)), m_direction(new QComboBox(this)),
      m_cashFlow(new QCheckBox(QStringLiteral("核算现金流量"), this))
{
    setObjectName(QStringLiteral("DLGFormZw_kmEDIT"));
    setWindowTitle(mode == ChartOfAccounts::Change ? QStringLiteral("修改科目") : QStringLiteral("新增科目"));
    // Made before the controls are filled, because the code parts, the enabled states and the row
    // itself are all read from it.
    m_edit = std::make_unique<ChartOfAccounts::AccountEdit>(list, mode, category);

    auto *code = new QHBoxLayout;
    code->addWidget(m_parentPart);
    code->addWidget(new QLabel(QStringLiteral("---"), this));
    code->addWidget(m_segment, 1);
    m_parentPart->setText(m_edit->parentPart());
    m_segment->setText(m_edit->segment());
    m_segment->setEnabled(m_edit->segmentEnabled());
    connect(m_segment, &QLineEdit::editingFinished, m_name, qOverload<>(&QWidget::setFocus));

    const char *modes[] = {"不核算外币", "核算所有币种", "核算单一外币----"};
    auto *currency = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // The three buttons are exclusive because they share the dialog as parent. Another radio
        // button placed directly on the dialog would join the same group.
        m_currencyModes[i] = new QRadioButton(QString::fromUtf8(modes[i]), this);
        currency->addWidget(m_currencyModes[i]);
    }
    currency->addWidget(m_currency);
    QSqlQuery names = DmData->cntRemote->exec(QStringLiteral("SELECT name FROM moneyhl ORDER BY moneyid"));
    while (names.next())
        m_currency->addItem(names.value(0).toString());
    m_currency->setEnabled(m_edit->currencyEnabled());

    m_direction->addItem(QStringLiteral(" 借方"), 1);
    m_direction->addItem(QStringLiteral(" 贷方"), -1);

    const DataSet *row = m_edit->list();
    m_name->setText(row->fieldByName(QStringLiteral("itemmc"))->asString());
    // Index 0 is debit and 1 is credit, in the order added above. A value other than -1, including
    // 0, shows as debit and is written back as 1 on 确认.
    m_direction->setCurrentIndex(row->fieldByName(QStringLiteral("jhd"))->asInteger() == -1 ? 1 : 0);
    // Needs the filled list: a combo box that is not editable can only select an existing entry.
    // An unlisted name leaves the selection unchanged.
    m_currency->setCurrentText(row->fieldByName(QStringLiteral("wbmc"))->asString());
    m_cashFlow->setChecked(row->fieldByName(QStringLiteral("xjll"))->asInteger() == 1);
    m_cashFlow->setVisible(m_edit->cashFlowShown());
    setForeignCurrency(m_edit->foreignCurrency());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("科目编码"), code);
    form->addRow(QStringLiteral("科目名称"), m_name);
    form->addRow(QStringLiteral("核算外币"), currency);
    form->addRow(QStringLiteral("余额方向"), m_direction);
    form->addRow(QString(), m_cashFlow);
    auto *box = new QDialogButtonBox(this);
    connect(box->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole), &QPushButton::clicked, this,
            &TDLGFormZw_kmEDIT::ButtonOKClick);
    connect(box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole), &QPushButton::clicked, this,
            &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
}

// Covers a dialog destroyed without passing through done(), so that the edit is still finished.
TDLGFormZw_kmEDIT::~TDLGFormZw_kmEDIT()
{
    if (!m_finished)
        m_edit->finish();
}

// Maps 1 to 3 onto indexes 0 to 2 and treats other values as 1: 3 checks the third button, 0 the
// first. selectedCurrencyMode() is the reverse.
void TDLGFormZw_kmEDIT::setForeignCurrency(int wbhs)
{
    m_currencyModes[(wbhs >= 1 && wbhs <= 3 ? wbhs : 1) - 1]->setChecked(true);
}

int TDLGFormZw_kmEDIT::selectedCurrencyMode() const
{
    for (int i = 0; i < 3; ++i)
        if (m_currencyModes[i]->isChecked())
            return i + 1;
    return 1;
}

void TDLGFormZw_kmEDIT::ButtonOKClick()
{
    DataSet *row = m_edit->list();
    // After a refused save the dialog stays open and this runs again, so the row may or may not
    // still be in edit state.
    if (!row->isEditing())
        row->edit();
    row->fieldByName(QStringLiteral("itemmc"))->setAsString(m_name->text().trimmed());
    row->fieldByName(QStringLiteral("jhd"))->setAsInteger(m_direction->currentData().toInt());
    row->fieldByName(QStringLiteral("wbmc"))->setAsString(m_currency->currentText());
    // isVisible() is false while the dialog itself is not shown, so the rule from AccountEdit is
    // asked too. When the box does not apply, xjll keeps its value.
    if (m_cashFlow->isVisible() || m_edit->cashFlowShown())
        row->fieldByName(QStringLiteral("xjll"))->setAsInteger(m_cashFlow->isChecked() ? 1 : 0);
    const auto refusal = m_edit->save(m_segment->text(), selectedCurrencyMode());
    if (!refusal) {
        accept();
        return;
    }
    // A refusal may come without text; then the focus alone shows which field to correct.
    if (!refusal->text.isEmpty())
        showNotice(refusal->text, DialogIcon::Warning);
    (refusal->field == ChartOfAccounts::AccountEdit::Field::Name ? m_name : m_segment)->setFocus();
}

void TDLGFormZw_kmEDIT::done(int result)
{
    QDialog::done(result);
    if (!m_finished) {
        // Set before finish() so that neither a second done() nor the destructor finishes the edit
        // again. This runs after both accept() and reject().
        m_finished = true;
        m_edit->finish();
    }
}
