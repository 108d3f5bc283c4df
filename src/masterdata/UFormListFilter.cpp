/*
 * Lets the user build a list's where clause from single conditions, and runs the list with it.
 * Each dialog is a set of FilterItem entries: the constructor makes one page per entry, an entered
 * page becomes a row in m_rows, and filter() joins the rows into SQL with named parameters. A page
 * is read only when the user leaves it through the item list or presses a button, and m_entered
 * tells whether there is anything to read. The four functions at the end show a dialog and return
 * its filter, which ApplyListFilter then puts on a data set.
 */
#include "UFormListFilter.h"

#include "core/Pickers.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// One presenter serves all the dialogs. It starts out empty, and present() then runs the dialog in
// the usual modal way.
TFormListFilter::Presenter &presenter()
{
    static TFormListFilter::Presenter p;
    return p;
}

// Parameters are set after the new text and before opening, so the query runs with the values that
// belong to it.
void reopen(DataSet *list, const QString &sql, const QVariantMap &params)
{
    list->close();
    list->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        list->setParam(it.key(), it.value());
    list->open();
}

// The caller's filter is written only after the dialog is accepted, so a cancelled dialog leaves
// the earlier filter as it was.
template <typename Dialog>
bool runFilter(ListFilter &filter)
{
    Dialog dialog;
    if (TFormListFilter::present(dialog) != QDialog::Accepted)
        return false;
    filter = dialog.filter();
    return true;
}

} // namespace

// Replaces the list's whole statement, so an ordering or condition in the old one is not carried
// over. An empty filter lists the full table. If the new statement fails, the error is shown and
// the old text and parameters are put back.
void ApplyListFilter(DataSet *list, const QString &table, const ListFilter &filter)
{
    if (!list)
        return;
    const QString previous = list->sql();
    // Copied now because reopen overwrites the text and the parameters before the new query has
    // proved that it runs.
    QVariantMap previousParams;
    for (const QString &name : list->paramNames())
        previousParams.insert(name, list->param(name));
    QString sql = QStringLiteral("select * from ") + table;
    if (!filter.isEmpty())
        sql += QStringLiteral(" where ") + filter.where;
    try {
        reopen(list, sql, filter.params);
    } catch (const std::exception &e) {
        Global->Dialog.ShowError(QString::fromUtf8(e.what()));
        try {
            reopen(list, previous, previousParams);
        } catch (const std::exception &) {
            // The list stays closed; its commands say so.
        }
    }
}

// True for a field such as "areaid in(select lcode from area where name", whose bracket is still
// open when the condition is added. CAST(credit AS VARCHAR(40)) does not match, since no select
// follows its bracket.
bool FilterItem::opensSubquery() const
{
    static const QRegularExpression subquery(QStringLiteral("\\(\\s*select\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    return subquery.match(field).hasMatch();
}

// The pages are made in the order of the items, so a page number is also an index into m_items.
// openingPage is such an index, not a position in the visible item list.
TFormListFilter::TFormListFilter(const QString &caption, const QList<FilterItem> &items, int openingPage,
                                 QWidget *parent)
    : QDialog(parent), m_items(items)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *define = new QGroupBox(QStringLiteral("定义条件"), this);
    auto *defineLayout = new QHBoxLayout(define);
    m_itemList = new QListWidget(define);
    m_itemList->setObjectName(QStringLiteral("ListBox1"));
    m_pages = new QStackedWidget(define);
    for (const FilterItem &it : std::as_const(m_items)) {
        // An item without a name gets a page but no list entry, so it can be reached only as the
        // opening page. It needs its own label and caption, which otherwise fall back to the name.
        if (!it.item.isEmpty())
            m_itemList->addItem(it.item);
        auto *page = new QWidget(m_pages);
        auto *form = new QFormLayout(page);
        QLineEdit *edit = nullptr;
        QComboBox *combo = nullptr;
        QPair<QDateEdit *, QDateEdit *> dates{nullptr, nullptr};
        const QString label = it.label.isEmpty() ? it.item : it.label;
        if (it.kind == FilterItem::Kind::DateRange) {
            dates = {new QDateEdit(QDate::currentDate(), page), new QDateEdit(QDate::currentDate(), page)};
            form->addRow(QStringLiteral("起始日期："), dates.first);
            form->addRow(QStringLiteral("终止日期"), dates.second);
            for (QDateEdit *d : {dates.first, dates.second}) {
                d->setDisplayFormat(DateFormat);
                d->installEventFilter(this);
                connect(d, &QDateEdit::dateChanged, this, [this] { m_entered = true; });
            }
        } else if (it.kind == FilterItem::Kind::None) {
            combo = new QComboBox(page);
            combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
            form->addRow(label, combo);
        } else if (!it.choices.isEmpty()) {
            combo = new QComboBox(page);
            combo->setEditable(true);
            combo->addItems(it.choices);
            // Filling a combo box selects its first entry; this clears it, so the page opens
            // blank.
            combo->setCurrentIndex(-1);
            edit = combo->lineEdit();
            form->addRow(label, combo);
        } else {
            edit = new QLineEdit(page);
            form->addRow(label, edit);
            if (it.kind == FilterItem::Kind::Grade)
                form->addRow(new QLabel(QStringLiteral("注：请输入数字"), page));
        }
        if (edit) {
            edit->installEventFilter(this);
            // The signal textEdited reports typing only. Text set by code does not mark the page
            // as entered; enterPage() does that.
            connect(edit, &QLineEdit::textEdited, this, [this] { m_entered = true; });
        }
        // Each page adds one entry to all three lists, null where it has no such control, which
        // keeps them in step with m_items.
        m_edits << edit;
        m_combos << combo;
        m_dates << dates;
        m_pages->addWidget(page);
    }
    defineLayout->addWidget(m_itemList);
    defineLayout->addWidget(m_pages, 1);
    top->addWidget(define, 1);

    auto *right = new QGroupBox(QStringLiteral("已定义数据过滤条件"), this);
    auto *rightLayout = new QVBoxLayout(right);
    m_conditions = new QTableWidget(0, 2, right);
    m_conditions->setObjectName(QStringLiteral("ValueListEditor1"));
    m_conditions->setHorizontalHeaderLabels({QStringLiteral("条件项目"), QStringLiteral("条件符号及条件值")});
    m_conditions->setColumnWidth(0, 96);
    m_conditions->setColumnWidth(1, 143);
    m_conditions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_conditions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_conditions->installEventFilter(this);
    rightLayout->addWidget(m_conditions);
    top->addWidget(right, 1);
    outer->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        // Stops Enter in an edit field from pressing a button of the dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("导入. . ."), [] {})->hide();
    button(QStringLiteral("导出. . ."), [] {})->hide();
    buttons->addStretch();
    button(QStringLiteral("清除"), [this] { ClearClick(); });
    button(QStringLiteral("取消"), [this] { CancelClick(); });
    button(QStringLiteral("查找"), [this] { FindClick(); });
    outer->addLayout(buttons);

    connect(m_itemList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseItem(m_itemList->row(item)); });
    connect(m_conditions, &QTableWidget::cellDoubleClicked, this, [this] { conditionListDblClick(); });
    m_pages->setCurrentIndex(openingPage);
}

// Goes through the presenter if one is set; it then stands in for exec() and its return value
// counts as the dialog's result.
int TFormListFilter::present(TFormListFilter &dialog)
{
    return presenter() ? presenter()(dialog) : dialog.exec();
}

void TFormListFilter::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

bool TFormListFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Focus alone marks a page as entered, so a date page left at today's date still gives a
    // condition. The condition table is watched for its keys only.
    if (event->type() == QEvent::FocusIn && watched != m_conditions)
        m_entered = true;
    if (watched == m_conditions && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteSelectedRow();
            // The key is used up here; a plain Delete goes on to the normal handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The page being left is read first, because takePageCondition looks at the current page and would
// otherwise read the new one.
void TFormListFilter::chooseItem(int item)
{
    takePageCondition();
    // The item list leaves out the items that only have the opening page.
    int page = -1;
    // Turns a position in the visible list into a page number. With the second of three items
    // unnamed, position 1 counts past it and gives page 2.
    for (int i = 0, shown = -1; i < m_items.size(); ++i)
        if (!m_items[i].item.isEmpty() && ++shown == item)
            page = i;
    if (page >= 0)
        m_pages->setCurrentIndex(page);
}

int TFormListFilter::currentPage() const { return m_pages->currentIndex(); }
// Null when the page has no such control, or when there is no page at all.
QLineEdit *TFormListFilter::pageEdit() const { return m_edits.value(currentPage()); }
QComboBox *TFormListFilter::pageCombo() const { return m_combos.value(currentPage()); }

void TFormListFilter::setPageDates(const QDate &from, const QDate &to)
{
    const auto dates = m_dates.value(currentPage());
    // Pages without a date range hold a null pair and are left alone.
    if (!dates.first)
        return;
    dates.first->setDate(from);
    dates.second->setDate(to);
    m_entered = true;
}

void TFormListFilter::enterPage() { m_entered = true; }

// Turns the current page into one or two rows. The mark is cleared first, so the same entry is not
// taken twice, and a page nobody has touched adds nothing. Each row keeps a readable condition for
// the table apart from the one for SQL, where :P stands for the value.
void TFormListFilter::takePageCondition()
{
    if (!m_entered)
        return;
    m_entered = false;
    const int page = currentPage();
    const FilterItem &it = m_items[page];
    const QString caption = it.caption.isEmpty() ? it.item : it.caption;
    switch (it.kind) {
    case FilterItem::Kind::None:
        return;
    case FilterItem::Kind::DateRange: {
        const auto dates = m_dates[page];
        const QDate from = dates.first->date();
        const QDate to = dates.second->date();
        const QString a = QStringLiteral(">= '%1'").arg(from.toString(DateFormat));
        const QString b = QStringLiteral("<= '%1'").arg(to.toString(DateFormat));
        addRow({caption, a, it.field, QStringLiteral(">= :P"), from}, a);
        // The added blank gives the upper limit a caption of its own; with the same caption addRow
        // would overwrite the lower limit. Both days belong to the range.
        addRow({caption + QLatin1Char(' '), b, it.field, QStringLiteral("<= :P"), to}, b);
        return;
    }
    case FilterItem::Kind::Grade: {
        const QString text = m_edits[page]->text();
        bool number = false;
        // A whole number is passed as an integer, so " 3 " becomes 3. Other text is passed as
        // typed, while the table shows the typed text in both cases.
        const int grade = text.trimmed().toInt(&number);
        addRow({caption, QStringLiteral(" ='%1'").arg(text), it.field, QStringLiteral(" = :P"),
                number ? QVariant(grade) : QVariant(text)},
               QStringLiteral("='%1'").arg(text));
        return;
    }
    case FilterItem::Kind::Text: {
        const QString text = m_edits[page]->text();
        // A subquery field gets its closing bracket after the value, both in the table and in the
        // SQL.
        const QString close = it.opensSubquery() ? QStringLiteral(")") : QString();
        const QString shown = QStringLiteral("like '%") + text + QStringLiteral("%'") + close;
        // The sign after ESCAPE has to be the one LikePattern puts before wildcards in the typed
        // text.
        addRow({caption, shown, it.field, QStringLiteral("like :P ESCAPE '!'") + close,
                LikePattern(text, LikeMatch::Contains)},
               shown);
        return;
    }
    }
}

// The caption is the key: a second condition on the same item replaces the first in its place, so
// an item cannot be combined with itself. The field is not copied, so two items with different
// fields must not share a caption.
void TFormListFilter::addRow(const FilterRow &row, const QString &replacingCondition)
{
    for (FilterRow &r : m_rows) {
        if (r.caption == row.caption) {
            r.condition = replacingCondition;
            r.sqlCondition = row.sqlCondition;
            r.value = row.value;
            showRows();
            return;
        }
    }
    m_rows << row;
    showRows();
}

// Redraws the table from m_rows, keeping the row numbers equal. The table owns its cells and
// deletes the ones that are replaced.
void TFormListFilter::showRows()
{
    m_conditions->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        m_conditions->setItem(i, 0, new QTableWidgetItem(m_rows[i].caption));
        m_conditions->setItem(i, 1, new QTableWidgetItem(m_rows[i].condition));
    }
}

void TFormListFilter::FindClick()
{
    // Picks up a value typed on the open page, which has not been left through the item list.
    takePageCondition();
    accept();
}

void TFormListFilter::ClearClick()
{
    // Taking the page first resets m_entered, so the text still on the page does not come back as
    // a condition at the next Find.
    takePageCondition();
    m_rows.clear();
    showRows();
}

void TFormListFilter::CancelClick()
{
    // Clearing before closing leaves filter() empty after a cancel.
    ClearClick();
    reject();
}

void TFormListFilter::selectRow(int row)
{
    m_conditions->setCurrentCell(row, 0);
}

void TFormListFilter::deleteSelectedRow()
{
    const int row = m_conditions->currentRow();
    // The current row is -1 when nothing is selected.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    showRows();
}

void TFormListFilter::conditionListDblClick()
{
    if (!m_dblClickDeletes)
        return;
    // A sole row is removed even if it is not the current one; with more rows only the current one
    // goes.
    if (m_rows.size() <= 1) {
        m_rows.clear();
        showRows();
        return;
    }
    deleteSelectedRow();
}

// Numbers the parameters by row, so two text rows give "(CODE like :F1 ESCAPE '!') and (name like
// :F2 ESCAPE '!')". Typed values travel only as parameters and never enter the statement. Without
// rows the where text is empty.
ListFilter TFormListFilter::filter() const
{
    ListFilter f;
    QStringList parts;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString name = QStringLiteral("F%1").arg(i + 1);
        QString condition = m_rows[i].sqlCondition;
        // Only the condition is searched for :P, so the field text has to be free of it.
        condition.replace(QStringLiteral(":P"), QLatin1Char(':') + name);
        parts << QStringLiteral("(") + m_rows[i].field + QLatin1Char(' ') + condition + QStringLiteral(")");
        f.params.insert(name, m_rows[i].value);
    }
    f.where = parts.join(QStringLiteral(" and "));
    return f;
}

// --- the four dialogs ---

namespace {

using K = FilterItem::Kind;

// The arguments run item, field, caption, label, while FilterItem itself is filled as item, label,
// caption, field. The optional ones come last, so most entries can leave them out.
FilterItem text(const char *item, const char *field, const char *caption = "", const char *label = "")
{
    return {QString::fromUtf8(item), QString::fromUtf8(label), QString::fromUtf8(caption),
            QString::fromUtf8(field), K::Text, {}};
}

// The last item has no name, so the goods dialog shows it only as its opening page.
QList<FilterItem> goodsItems()
{
    return {text("钢材编号", "CODE", "", "钢材编号  "),
            text("钢材名称", "name"),
            text("规格", "SPECname", "钢材规格", "货品规格"),
            text("材质", "MODELNAME", "钢材材质"),
            text("产地", "MAKEAREA"),
            text("单位", "unit", "基本单位"),
            // Items belong to the categories the goods list shows.
            text("钢材类别", "LCODE  IN (SELECT LCODE FROM GoodsTypeNew WHERE NAME", "", "货品类别"),
            text("成本核算方法", "INF_COSTINGTYPEID IN (SELECT INF_COSTINGTYPEID FROM INF_COSTINGTYPE WHERE NAME"),
            text("备注", "MEMO"),
            {QString(), QStringLiteral("存放货架"), QStringLiteral("存放货架"), QStringLiteral("HUOJIANAME"), K::Text, {}}};
}

QList<FilterItem> employItems()
{
    const QStringList schooling{QStringLiteral("小学"), QStringLiteral("小学大班")};
    FilterItem culture = text("学历", "CULTURE");
    culture.choices = schooling;
    FilterItem type = text("员工类型", "EMPTYPEID");
    type.choices = schooling;
    FilterItem birthday = text("出生日期", "BIRTHDAY");
    birthday.kind = K::DateRange;
    FilterItem joined = text("入职日期", "joIndate");
    joined.kind = K::DateRange;
    FilterItem sex = text("性别", "SEX");
    sex.kind = K::None;
    return {text("员工编码", "CODE"), text("员工名称", "name"), birthday, sex, text("籍贯", "rootADDRESS"),
            culture, type, joined, text("身份证号码", "IDCARD"), text("职务", "duty"),
            text("家庭电话", "homephone"), text("常用电话", "tel1"), text("备用电话", "tel2"),
            text("邮编", "zip"), text("住址", "ADDRESS"), text("EMAIL", "EMAIL")};
}

// The subquery fields stop right after the column to compare; the condition and the closing
// bracket are added when the page is read. The credit limit is cast to text so that it can be
// searched with LIKE.
QList<FilterItem> clientItems()
{
    FilterItem grade = text("客户等级", "lev");
    grade.kind = K::Grade;
    return {text("客户编码", "CODE"), text("客户名称", "name"), grade,
            text("所属区域", "areaid in(select lcode from area where name"),
            text("跟踪部门", "bumenid in (select bumenid from bumen where bumenname "),
            text("业务员", "empid in (select empid from EMPLOY where name "),
            text("法人代表", "legalrep"), text("联系人", "contator"), text("手机号码", "mobilephone"),
            text("联系电话", "phone"), text("备用电话", "tel2"), text("传真", "fax"), text("邮政编码", "zip"),
            text("地址", "address"), text("开户银行", "BANK"), text("银行帐号", "BANKID"),
            text("纳税号", "TAXID"), text("信誉额度", "CAST(credit AS VARCHAR(40))"), text("Email", "EMAIL", "EMAIL"),
            text("网址", "URL"), text("运输方式", "shiptype"), text("送货地点", "shipto"), text("备注", "memo")};
}

QList<FilterItem> vendorItems()
{
    return {text("供应商编码", "CODE"), text("供应商名称", "name"),
            text("所属区域", "areaid in(select lcode from area where name"),
            text("跟踪部门", "bumenid in (select bumenid from bumen where bumenname"),
            text("业务员", "empid in (select empid from EMPLOY where name"),
            text("法人代表", "legalrep"), text("联系人", "contator"), text("联系电话", "phone"),
            text("手机号码", "mobilephone"), text("备用电话", "tel2"), text("传真", "fax"),
            text("邮政编码", "zip"), text("地址", "address"), text("Email", "EMAIL", "EMAIL"),
            text("网址", "URL"), text("开户银行", "BANK"), text("银行帐号", "BANKID"),
            text("纳税号", "TAXID"), text("运输方式", "shiptype"), text("送货地点", "shipto"),
            text("备注", "memo")};
}

} // namespace

// Page 9 is the unnamed last item, so adding or removing an item before it means changing this
// number. Double clicks do not delete rows here, but Ctrl+Delete still does.
TformGOODsfilter::TformGOODsfilter(QWidget *parent)
    : TFormListFilter(QStringLiteral("货品资料过滤"), goodsItems(), 9, parent)
{
    setDoubleClickDeletes(false);
}

TuformfilterEMPLOY1::TuformfilterEMPLOY1(QWidget *parent)
    : TFormListFilter(QStringLiteral("员工资料过滤"), employItems(), 0, parent)
{
    // Added to the existing flags, since setWindowFlags replaces the whole set.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

// Counting from zero, page 3 is the region, the first of the subquery items.
TFormClientFilter::TFormClientFilter(QWidget *parent)
    : TFormListFilter(QStringLiteral("客户资料过滤"), clientItems(), 3, parent)
{
}

// Page 14 is the web address, so the number has to move with that item.
TFormVENDORFilter::TFormVENDORFilter(QWidget *parent)
    : TFormListFilter(QStringLiteral("供应商资料过滤"), vendorItems(), 14, parent)
{
}

bool GoodsFilterWhere(ListFilter &filter) { return runFilter<TformGOODsfilter>(filter); }
bool EmployFilterWhere(ListFilter &filter) { return runFilter<TuformfilterEMPLOY1>(filter); }
bool ClientFilterWhere(ListFilter &filter) { return runFilter<TFormClientFilter>(filter); }
bool VendorFilterWhere(ListFilter &filter) { return runFilter<TFormVENDORFilter>(filter); }
