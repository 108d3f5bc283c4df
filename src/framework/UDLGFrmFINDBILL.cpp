/*
 * Lets the user collect search conditions page by page and turns them into a SELECT over a bill's
 * master table. FindPages describes the pages as data: the input kind, the SQL in front of the
 * operator and the brackets that close it. A page's position in that list is also its index in the
 * widget stack, in m_widgets and in the PageControl values read from BillSeeAbout, so these must
 * stay in step. RunFindBill fills the item list, and a click on an item switches the page. When
 * focus leaves the page, or the search starts, the input becomes a row of FindBillConditions, and
 * selectText() joins the rows with AND.
 */
#include "UDLGFrmFINDBILL.h"

#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/MoneyText.h"
#include "platform/Exceptions.h"
#include "platform/DialogService.h"
#include "platform/SqlConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// column is everything up to the operator and closing is what must follow the value, so the two
// have to balance their brackets. row is the caption under which the condition is stored and
// shown.
FindPage page(FindPageKind kind, const char *caption, const char *row = "", const QString &column = {},
              const char *closing = "")
{
    FindPage p;
    p.kind = kind;
    p.caption = QString::fromUtf8(caption);
    p.rowCaption = QString::fromUtf8(row);
    p.column = column;
    p.closing = QString::fromUtf8(closing);
    return p;
}

// A date page has two row captions because its lower and upper bounds are stored as separate rows
// on the same column.
FindPage datePage(const char *caption, const char *start, const char *end, const char *column, const char *message)
{
    FindPage p = page(FindPageKind::Dates, caption, start, QLatin1String(column));
    p.rowCaption2 = QString::fromUtf8(end);
    p.dateMessage = QString::fromUtf8(message);
    return p;
}

// choices and codes run in parallel, the code at a position being the value searched for. With
// neutral set, the first choice means no restriction and its code is left empty.
FindPage choicePage(const char *caption, const char *column, QStringList choices, QStringList codes, bool neutral = true)
{
    FindPage p = page(FindPageKind::Choice, caption, caption, QLatin1String(column));
    p.choices = std::move(choices);
    p.codes = std::move(codes);
    p.hasNeutral = neutral;
    return p;
}

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

// The position in the returned list is the page number stored in BillSeeAbout. Inserting, removing
// or moving an entry makes every later number point at the wrong page. Pages 0 to 30 are common;
// those from 31 on depend on the variant.
QList<FindPage> FindPages(FindVariant variant, const QString &baseName)
{
    // In this variant customers and vendors share the column VENDOR_CLIENT_ID; otherwise they have
    // clientid and vendorid of their own.
    const bool sfk = variant == FindVariant::ReceiptsPayments;
    // Opens a subquery that finds bills through their lines, so a page built on it needs one
    // closing bracket more than its own text. For base name T, the quantity page with >5 yields
    // "billid in (select billid from TD where quantity >5)".
    const QString detail = QStringLiteral("billid in (select billid from ") + baseName + QStringLiteral("D where ");
    const QString master = QStringLiteral("billid in (select billid from ") + baseName + QStringLiteral("M where ");
    using K = FindPageKind;
    auto l = [](const char *t) { return QString::fromUtf8(t); };
    // Captions do not always follow the column names: the income and expense type pages both match
    // STOREID, against codes from INTYPE and outTYPE.
    QList<FindPage> pages{
        page(K::Empty, "空面板"),
        page(K::Text, "货品名称", "货品名称", detail + l("goodsid in (select goodsid from goods where name "), "))"),
        page(K::Text, "开单人", "开单人", l("makeman")),
        page(K::Text, "货品类别", "货品类别",
             detail + l("goodsid in (select goodsid from goods where lcode in(select lcode from GoodsTypeNew where name "), ")))"),
        page(K::Text, "货品规格", "货品规格", detail + l("goodsid in (select goodsid from goods where specname "), "))"),
        page(K::Inert, "货品条码"),
        page(K::Text, "客户编码", "客户编码",
             sfk ? l("VENDOR_CLIENT_ID  in ( select clientid from client where code ")
                 : l("clientid  in ( select clientid from VIEWCLIENT where code "), ")"),
        page(K::Text, "客户名称", "客户名称",
             sfk ? l("VENDOR_CLIENT_ID  in ( select clientid from client where name ")
                 : l("clientid  in ( select clientid from VIEWCLIENT where name "), ")"),
        page(K::Number, "总金额", "总金额", l("SUMAMT")),
        page(K::Text, "单号", "单号", l("code")),
        datePage("开单日期", "开单开始日期", "开单终止日期", "BILLDATE", "开始日期不能大于终止日期"),
        page(K::Text, "业务员", "业务员", l("empid IN(SELECT empid FROM employ WHERE name"), ")"),
        datePage("交货日期", "交货起始日期", "交货截止日期", "invoicedate", "起始日期不能大于终止日期"),
        choicePage("中止执行", "sflag", {u("任意"), u("是"), u("否")}, {{}, QStringLiteral("1"), QStringLiteral("0")}),
        page(K::Text, "备注", "备注", l("memo")),
        page(K::Number, "数量", "数量", detail + l("quantity"), ")"),
        page(K::Number, "单价", "单价", detail + l("price"), ")"),
        page(K::Number, "明细金额", "明细金额", detail + l("price*quantity "), ")"),
        page(K::Number, "已提数量", "已提数量", detail + l("wcqty"), ")"),
        page(K::Text, "批号", "批号", detail + l("batchcode"), ")"),
        page(K::Inert, "到期日"),
        page(K::TextNoChoice, "收款方式", "收款方式", l("paytypeid IN(SELECT paytypeid FROM paytype WHERE paytypename"), ")"),
        page(K::TextNoChoice, "收款去向", "收款去向", l("BANKID IN(SELECT BANKID FROM BANK WHERE BANKNAME"), ")"),
        page(K::Text, "支票号", "支票号", l("OLDBILLCODE")),
        page(K::TextNoChoice, "收入类别", "收入类别", l("STOREID  IN (SELECT LCODE FROM INTYPE WHERE NAME"), ")"),
        page(K::Text, "供应商编码", "供应商编码",
             sfk ? l("VENDOR_CLIENT_ID IN(SELECT vendorid FROM vendor WHERE code")
                 : l("vendorid IN(SELECT vendorid FROM VIEWvendor WHERE code"), ")"),
        page(K::Text, "供应商名称", "供应商名称",
             sfk ? l("VENDOR_CLIENT_ID IN(SELECT vendorid FROM vendor WHERE name")
                 : l("vendorid IN(SELECT vendorid FROM VIEWvendor WHERE name"), ")"),
        page(K::Text, "货品编码", "货品编码", detail + l("goodsid in (select goodsid from goods where code "), "))"),
        page(K::Text, "交货地址", "交货地址", l("invoiceCode")),
        choicePage("单据状态", "flagpost", {u("全部"), u("已记帐"), u("未记帐")}, {{}, QStringLiteral("1"), QStringLiteral("0")}),
        page(K::TextNoChoice, "费用开支", "费用类别", l("STOREID  IN (SELECT LCODE FROM outTYPE WHERE NAME"), ")"),
    };
    // The same number means different pages from here on: 31 is the assembly name in this branch
    // and the transport unit code in the other.
    if (sfk) {
        pages << page(K::Text, "组装件名称", "组装件名称", master + l("goodsid in (select goodsid from goods where name "), "))")
              << datePage("发票日期", "发票开始日期", "发票终止日期", "INVOICEDATE", "开始日期不能大于终止日期")
              << choicePage("发票类型", "invoiceflag", {u("收据"), u("普通发票"), u("增值税发票")},
                            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, false)
              << page(K::Text, "发票号", "发票号", l("INVOICEcode"))
              << choicePage("发票状态", "STATUS", {u("全部"), u("已开发票"), u("未开发票")}, {{}, QStringLiteral("1"), QStringLiteral("0")})
              << page(K::Text, "组装件编码", "组装件编码", master + l("goodsid in (select goodsid from goods where code "), "))");
    } else {
        // Both transport pages compare the bill's vendorid with ids from YunShuDW, not with
        // vendors.
        pages << page(K::Text, "运输单位", "运输单位编码", l("vendorid IN(SELECT YunShuDWid FROM YunShuDW WHERE code"), ")")
              << page(K::Text, "运输单位名称", "运输单位名称",
                      l("vendorid IN(SELECT YunShuDWid FROM YunShuDW WHERE YunShuDWNAME"), ")")
              << page(K::Text, "规格D", "规格D", detail + l("SpecNameD "), ")")
              << page(K::StoreCombo, "仓库名称", "仓库名称",
                      detail + l("StoreID in (select StoreID from Store where StoreName "), "))");
    }
    return pages;
}

// Finds the column a page's condition rests on, and whether it belongs to the lines or the master.
// It removes the subquery opening that FindPages put in front and takes the first identifier left.
// The goods name page gives goodsid on the lines; "price*quantity" gives only price. baseName must
// be the one passed to FindPages, or the opening is not recognised and the answer is billid.
FindPageColumn FindPageNeeds(const FindPage &page, const QString &baseName)
{
    // Pages without a column, such as the empty and inert ones, give an empty name, which
    // loadItems() takes as nothing to check.
    if (page.column.isEmpty())
        return {};
    static const QRegularExpression identifier(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)"));
    const QString lines = QStringLiteral("billid in (select billid from ") + baseName + QStringLiteral("D where ");
    const QString master = QStringLiteral("billid in (select billid from ") + baseName + QStringLiteral("M where ");
    FindPageColumn needs;
    QString rest = page.column;
    if (rest.startsWith(lines, Qt::CaseInsensitive)) {
        needs.onLines = true;
        rest = rest.mid(lines.size());
    } else if (rest.startsWith(master, Qt::CaseInsensitive)) {
        // A subquery on the master table is unwrapped too, but onLines stays false because its
        // column is looked up in the master.
        rest = rest.mid(master.size());
    }
    needs.name = identifier.match(rest).captured(1);
    return needs;
}

// --- conditions ---

FindBillConditions::FindBillConditions(FindVariant variant, const QString &baseName)
    : m_baseName(baseName), m_pages(FindPages(variant, baseName))
{
}

// The caption is the key: taking the same page again replaces the value in place, while the row's
// position and column stay. Two pages sharing a row caption would therefore put one page's value
// behind the other's column. With trimOnReplace a replacement loses one leading space, so " =5" is
// then shown as "=5"; the SQL is unaffected, as selectText() puts a space before each value.
void FindBillConditions::add(const QString &caption, const QString &value, const QString &column, bool trimOnReplace)
{
    for (Row &row : m_rows) {
        if (row.caption == caption) {
            row.value = trimOnReplace && value.startsWith(QLatin1Char(' ')) ? value.mid(1) : value;
            return;
        }
    }
    m_rows.append({caption, value, column});
}

// Returns whether a row was written. Empty text writes none and leaves an earlier row of this page
// standing. The text is not trimmed, so blanks typed by the user are part of the pattern.
bool FindBillConditions::takeText(int index, const QString &text, LikeMatch match)
{
    const FindPage &p = m_pages.at(index);
    if (text.isEmpty() || (p.kind != FindPageKind::Text && p.kind != FindPageKind::TextNoChoice
                           && p.kind != FindPageKind::StoreCombo))
        return false;
    // These pages offer no choice of match, so whatever the caller passed is overridden.
    if (p.kind == FindPageKind::TextNoChoice)
        match = LikeMatch::Contains;
    add(p.rowCaption, QStringLiteral("like ") + LikeOperand(text, match) + p.closing, p.column, false);
    return true;
}

bool FindBillConditions::takeNumber(int index, QString &box, NumberOp op)
{
    const FindPage &p = m_pages.at(index);
    // Only a checked number reaches the text, every digit as typed (inf and
    // nan are no amounts and would read as column names).
    const std::optional<WideDecimal> value = Money::parse(box.trimmed());
    // Text that does not parse counts as 0, and the box is changed to match, so the user sees the
    // value that is used: "abc" with "=" gives the condition " =0".
    const QString number = value ? value->toString() : QStringLiteral("0");
    if (!value)
        box = number;
    // Tested only after the box has been corrected, so bad input is replaced even when no
    // condition results.
    if (op == NumberOp::Any)
        return false;
    // Indexed by the operator's integer value, which takeCurrentPage() gets from the combo box
    // position. This order and that of the combo items in buildPage() must match: any, equal,
    // less, greater.
    const char *ops[] = {"", " =", " <", " >"};
    add(p.rowCaption, QLatin1String(ops[int(op)]) + number + p.closing, p.column, true);
    return true;
}

bool FindBillConditions::takeDates(int index, const QDate &start, const QDate &end)
{
    const FindPage &p = m_pages.at(index);
    const QString from = start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = end.toString(QStringLiteral("yyyy-MM-dd"));
    // Year-first text with padded month and day sorts in date order, so comparing the strings
    // compares the dates. Equal dates pass and give a one-day range; a reversed range shows the
    // page's message and writes no row.
    if (from > to) {
        DialogRequest request;
        request.text = p.dateMessage;
        DialogService::instance().show(request);
        return false;
    }
    // The bounds are two rows with different captions, so the user can delete one and keep a range
    // open at that end.
    add(p.rowCaption, QStringLiteral(" >= '") + from + QLatin1Char('\''), p.column, true);
    add(p.rowCaption2, QStringLiteral(" <= '") + to + QLatin1Char('\''), p.column, true);
    return true;
}

bool FindBillConditions::takeChoice(int index, int choice)
{
    const FindPage &p = m_pages.at(index);
    // The neutral first choice and a position outside the codes write no row. A page without a
    // neutral choice, such as the invoice type, does make a condition from position 0.
    if (choice < 0 || choice >= p.codes.size() || (p.hasNeutral && choice == 0))
        return false;
    const QString code = p.codes.at(choice);
    const bool invoiceStatus = p.column == QLatin1String("STATUS");
    // Tells a first entry from a replacement, which matters only for STATUS: its first entry is
    // written as a bare number, for example " = 1", and a later one in the quoted form used by the
    // other choice pages.
    const bool present = std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row &r) { return r.caption == p.rowCaption; });
    QString value = QStringLiteral(" ='") + code + QLatin1Char('\'');
    if (invoiceStatus && !present)
        value = code == QLatin1String("1") ? QStringLiteral(" = 1") : QStringLiteral(" =0");
    add(p.rowCaption, value, p.column, true);
    return true;
}

void FindBillConditions::removeAt(int row)
{
    // The caller passes the table's current row, which is -1 when no row is current.
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
}

// The 1=1 lets each row begin with "and"; with no rows the text selects all bills of the master
// table. Each row contributes column, a space and value, so a column text needs no trailing blank
// of its own.
QString FindBillConditions::selectText() const
{
    QString conditions;
    for (const Row &row : m_rows)
        conditions += QStringLiteral(" and ") + row.column + QLatin1Char(' ') + row.value;
    return QStringLiteral("select *  from  ") + m_baseName + QStringLiteral("M where 1=1 ") + conditions
           + QStringLiteral(" ORDER BY CODE");
}

// --- the dialog ---

std::function<int(TDLGFrmFINDBILL &)> TDLGFrmFINDBILL::execHook;

// The inputs of one page. Only the pointers its kind uses are set; the rest stay null, and the
// setPage functions test them to ignore a call that does not suit the current page.
struct TDLGFrmFINDBILL::PageWidgets
{
    QLineEdit *text = nullptr;
    QRadioButton *prefix = nullptr;
    QRadioButton *contains = nullptr;
    QComboBox *ops = nullptr;
    QDateEdit *start = nullptr;
    QDateEdit *end = nullptr;
    QList<QRadioButton *> choices;
    QComboBox *stores = nullptr;
};

// Builds all pages at once but leaves the item list empty; loadItems() has to be called before the
// user can choose one.
TDLGFrmFINDBILL::TDLGFrmFINDBILL(FindVariant variant, const QString &baseName, SqlConnection *connection,
                                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_variant(variant)
    , m_conditions(variant, baseName)
    , m_connection(connection)
{
    setWindowTitle(QStringLiteral("查找单据"));
    auto *group = new QGroupBox(QStringLiteral("定义条件"), this);
    auto *itemsBox = new QVBoxLayout;
    itemsBox->addWidget(new QLabel(QStringLiteral("条件项目")));
    m_items = new QListWidget;
    itemsBox->addWidget(m_items);
    m_stack = new QStackedWidget;
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addLayout(itemsBox);
    groupLayout->addWidget(m_stack);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已定义数据过滤条件")));
    m_list = new QTableWidget(0, 2);
    m_list->setHorizontalHeaderLabels({QStringLiteral("条件项目"), QStringLiteral("条件符号及条件值")});
    m_list->setColumnWidth(0, 96);
    m_list->setColumnWidth(1, 125);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Routes the table's key presses through eventFilter(), which handles Ctrl+Delete.
    m_list->installEventFilter(this);
    right->addWidget(m_list);

    auto *buttons = new QHBoxLayout;
    auto *findButton = new QPushButton(QStringLiteral("查找"));
    auto *clearButton = new QPushButton(QStringLiteral("清除"));
    auto *cancelButton = new QPushButton(QStringLiteral("取消"));
    buttons->addStretch();
    buttons->addWidget(findButton);
    buttons->addWidget(clearButton);
    buttons->addWidget(cancelButton);

    auto *top = new QHBoxLayout;
    top->addWidget(group, 3);
    top->addLayout(right, 2);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    // Only this variant has a page with a store list. In the other the pointer has to remain null,
    // because chooseItem() tests it before loading stores.
    if (variant == FindVariant::Bills) {
        Look_Stock_All = new DataSet(connection, QStringLiteral("select * from STORE Order  by code"), this);
    }
    const QList<FindPage> &pages = m_conditions.pages();
    for (int i = 0; i < pages.size(); ++i)
        buildPage(i, pages.at(i));
    m_stack->setCurrentIndex(0);

    connect(m_items, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseItem(item->text()); });
    connect(findButton, &QPushButton::clicked, this, &TDLGFrmFINDBILL::find);
    connect(clearButton, &QPushButton::clicked, this, &TDLGFrmFINDBILL::clearConditions);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        clearConditions();
        reject();
    });
    // A page's condition is made when the focus leaves the page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The page is taken when the old focus widget lies inside it and the new one does not.
        // Moving between inputs of the same page does not count; losing focus altogether, with now
        // being null, does.
        QWidget *current = m_stack->currentWidget();
        if (old && current && current->isAncestorOf(old) && !(now && current->isAncestorOf(now)))
            takeCurrentPage();
    });
}

// Has to be called in ascending index order: the widget record is appended to m_widgets while the
// page is inserted at index, and both are later looked up by the same number.
void TDLGFrmFINDBILL::buildPage(int index, const FindPage &page)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    auto *w = new PageWidgets;
    if (page.kind != FindPageKind::Empty)
        layout->addWidget(new QLabel(page.caption));
    const QDate today = QDate::currentDate();
    switch (page.kind) {
    case FindPageKind::Text:
        w->prefix = new QRadioButton(QStringLiteral("前包含"));
        w->contains = new QRadioButton(QStringLiteral("包含"));
        w->prefix->setChecked(true);
        layout->addWidget(w->prefix);
        layout->addWidget(w->contains);
        [[fallthrough]];
    case FindPageKind::TextNoChoice:
    case FindPageKind::Number:
        // Text pages arrive here by falling through with their two match buttons already added;
        // number pages get the operator box instead. All three kinds then share the line edit.
        if (page.kind == FindPageKind::Number) {
            w->ops = new QComboBox;
            w->ops->addItems({QStringLiteral("任意值"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
            layout->addWidget(w->ops);
        }
        w->text = new QLineEdit;
        layout->addWidget(w->text);
        break;
    case FindPageKind::Inert:
        // The line edit is not recorded in w, so nothing typed here reaches a condition.
        layout->addWidget(new QLineEdit);
        break;
    case FindPageKind::Dates:
        w->start = new QDateEdit(today);
        w->end = new QDateEdit(today);
        for (QDateEdit *e : {w->start, w->end}) {
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            e->setCalendarPopup(true);
            layout->addWidget(e);
        }
        break;
    case FindPageKind::Choice:
        for (int i = 0; i < page.choices.size(); ++i) {
            auto *b = new QRadioButton(page.choices.at(i));
            // Preselecting the first button means a choice page always has an answer. Where that
            // choice is not neutral, leaving the page untouched still adds it: the invoice type
            // page gives ='1'.
            b->setChecked(i == 0);
            w->choices << b;
            layout->addWidget(b);
        }
        break;
    case FindPageKind::StoreCombo:
        // Stays empty until chooseItem() loads the stores.
        w->stores = new QComboBox;
        layout->addWidget(w->stores);
        break;
    case FindPageKind::Empty:
        break;
    }
    layout->addStretch();
    m_widgets << w;
    m_stack->insertWidget(index, widget);
}

// masterTable must end in the single letter M, since the base name is made by cutting one
// character and the line table by adding D. The name also serves as a column of BillSeeAbout that
// marks the items meant for this bill. It goes into the SQL as an identifier, which cannot be
// bound, so it must come from the program and not from user input.
void TDLGFrmFINDBILL::loadItems(const QString &masterTable)
{
    m_items->clear();
    // Only conditions the bill can answer: an item whose column its master
    // or lines lack would make a query the database refuses.
    const auto columnsOf = [this](const QString &table) {
        // Reads the field names from a query that returns no rows. If the table cannot be opened
        // the set stays empty, which the check below treats as unknown rather than as having no
        // columns.
        QSet<QString> names;
        try {
            DataSet probe(m_connection, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
            probe.open();
            for (int i = 0; i < probe.fieldCount(); ++i)
                names.insert(probe.field(i)->fieldName().toUpper());
        } catch (const Exception &) {
        }
        return names;
    };
    const QString base = masterTable.chopped(1);
    const QSet<QString> masterColumns = columnsOf(masterTable);
    const QSet<QString> lineColumns = columnsOf(base + QStringLiteral("D"));
    const QList<FindPage> &pages = m_conditions.pages();
    DataSet items(m_connection,
                  QStringLiteral("select str, PageControl from BillSeeAbout where %1=1 order by SunXu").arg(masterTable));
    items.open();
    for (items.first(); !items.eof(); items.next()) {
        const int index = items.fieldByName(QStringLiteral("PageControl"))->asInteger();
        // Numbers outside the page list, and page 0, have no column to check, so those items are
        // added as they are.
        if (index > 0 && index < pages.size()) {
            const FindPageColumn needs = FindPageNeeds(pages.at(index), base);
            const QSet<QString> &columns = needs.onLines ? lineColumns : masterColumns;
            // Upper case on both sides makes the comparison ignore case. An item is dropped only
            // when its column is known, the table's columns are known and the column is not among
            // them.
            if (!needs.name.isEmpty() && !columns.isEmpty() && !columns.contains(needs.name.toUpper()))
                continue;
        }
        m_items->addItem(items.fieldByName(QStringLiteral("str"))->asString());
    }
}

QStringList TDLGFrmFINDBILL::items() const
{
    QStringList list;
    for (int i = 0; i < m_items->count(); ++i)
        list << m_items->item(i)->text();
    return list;
}

// Switches to the page of the clicked item, looking its number up again by caption. Conditions
// already in the list are not touched.
void TDLGFrmFINDBILL::chooseItem(const QString &caption)
{
    const QDate today = QDate::currentDate();
    for (int i = 0; i < m_widgets.size(); ++i) {
        // Clears dates left from an earlier visit back to today. The column comparison below is
        // case-sensitive, and this matters: the delivery date page uses "invoicedate" in lower
        // case and is reset, while the invoice page's "INVOICEDATE" is kept.
        const FindPage &p = m_conditions.pages().at(i);
        // The invoice dates survive item clicks.
        if (p.kind == FindPageKind::Dates && p.column != QLatin1String("INVOICEDATE")) {
            m_widgets[i]->start->setDate(today);
            m_widgets[i]->end->setDate(today);
        }
    }
    const QVariant index = m_connection->scalar(
        QStringLiteral("select pagecontrol from BillSeeAbout where str = ?"), {caption});
    if (Look_Stock_All) {
        // Reopened on each click so that the boxes show the current stores. Filling an emptied box
        // selects its first store, so the page has a value without the user touching it.
        Look_Stock_All->close();
        Look_Stock_All->open();
        for (PageWidgets *w : std::as_const(m_widgets)) {
            if (!w->stores)
                continue;
            w->stores->clear();
            for (Look_Stock_All->first(); !Look_Stock_All->eof(); Look_Stock_All->next())
                w->stores->addItem(Look_Stock_All->fieldByName(QStringLiteral("StoreNAME"))->asString(),
                                   Look_Stock_All->fieldByName(QStringLiteral("STOREID"))->asString());
        }
    }
    // A caption not found in the table leads to the empty page 0. A number beyond the stack leaves
    // the current page showing.
    const int page = index.isValid() ? index.toInt() : 0;
    if (page >= 0 && page < m_stack->count())
        m_stack->setCurrentIndex(page);
}

int TDLGFrmFINDBILL::currentPage() const { return m_stack->currentIndex(); }

// Like the other setPage functions it acts on the page now showing, so chooseItem() comes first.
// On the store page an unknown name clears the selection, and the page then makes no condition.
void TDLGFrmFINDBILL::setPageText(const QString &text)
{
    PageWidgets *w = m_widgets.at(currentPage());
    if (w->text)
        w->text->setText(text);
    else if (w->stores)
        w->stores->setCurrentIndex(w->stores->findText(text));
}

void TDLGFrmFINDBILL::setPageMatch(LikeMatch match)
{
    PageWidgets *w = m_widgets.at(currentPage());
    if (w->contains)
        (match == LikeMatch::Contains ? w->contains : w->prefix)->setChecked(true);
}

void TDLGFrmFINDBILL::setPageNumberOp(NumberOp op)
{
    if (QComboBox *ops = m_widgets.at(currentPage())->ops)
        ops->setCurrentIndex(int(op));
}

void TDLGFrmFINDBILL::setPageDates(const QDate &start, const QDate &end)
{
    PageWidgets *w = m_widgets.at(currentPage());
    if (w->start) {
        w->start->setDate(start);
        w->end->setDate(end);
    }
}

void TDLGFrmFINDBILL::setPageChoice(int choice)
{
    PageWidgets *w = m_widgets.at(currentPage());
    if (choice >= 0 && choice < w->choices.size())
        w->choices.at(choice)->setChecked(true);
}

// Turns the input of the showing page into a condition. It may run several times for the same
// input, since rows are keyed by caption and a repeat replaces its row.
void TDLGFrmFINDBILL::takeCurrentPage()
{
    const int index = currentPage();
    const FindPage &p = m_conditions.pages().at(index);
    PageWidgets *w = m_widgets.at(index);
    bool changed = false;
    switch (p.kind) {
    case FindPageKind::Text:
        if (p.caption == QLatin1String("货品编码"))
            m_goodsCodeMatch = w->contains->isChecked() ? LikeMatch::Contains : LikeMatch::Prefix;
        changed = m_conditions.takeText(index, w->text->text(),
                                        w->contains->isChecked() ? LikeMatch::Contains : LikeMatch::Prefix);
        break;
    case FindPageKind::TextNoChoice:
        changed = m_conditions.takeText(index, w->text->text(), LikeMatch::Contains);
        break;
    case FindPageKind::StoreCombo:
        changed = m_conditions.takeText(index, w->stores->currentText(), m_goodsCodeMatch);
        break;
    case FindPageKind::Number: {
        QString box = w->text->text();
        changed = m_conditions.takeNumber(index, box, NumberOp(w->ops->currentIndex()));
        // takeNumber() may have changed the text to 0, so it is written back for the user to see.
        w->text->setText(box);
        break;
    }
    case FindPageKind::Dates:
        changed = m_conditions.takeDates(index, w->start->date(), w->end->date());
        break;
    case FindPageKind::Choice:
        for (int i = 0; i < w->choices.size(); ++i)
            if (w->choices.at(i)->isChecked())
                changed = m_conditions.takeChoice(index, i);
        break;
    case FindPageKind::Empty:
    case FindPageKind::Inert:
        break;
    }
    if (changed)
        refreshList();
}

// Table row i shows condition i. Deleting relies on this match, so the table must not be sorted or
// filtered on its own.
void TDLGFrmFINDBILL::refreshList()
{
    const auto &rows = m_conditions.rows();
    m_list->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_list->setItem(i, 0, new QTableWidgetItem(rows.at(i).caption));
        m_list->setItem(i, 1, new QTableWidgetItem(rows.at(i).value));
    }
}

void TDLGFrmFINDBILL::find()
{
    // Focus may still be inside the page, for instance when the search is started from the
    // keyboard, so its input has to be taken before the text is built. If it was already taken
    // when the focus left, this only replaces the same row.
    takeCurrentPage();
    EditRETURNSTR = m_conditions.selectText();
    accept();
}

void TDLGFrmFINDBILL::clearConditions()
{
    m_conditions.clear();
    refreshList();
}

// Ctrl+Delete in the condition table removes its current row. Returning true stops the key there;
// all other events go on to the base class.
bool TDLGFrmFINDBILL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
            m_conditions.removeAt(m_list->currentRow());
            refreshList();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the dialog and returns true only when the search was accepted. On cancel both output
// strings keep their old content. The detail text leaves :BILLID open for the caller to bind to a
// bill, and uses detailTable as given, whereas the search conditions derive the line table from
// masterTable.
bool RunFindBill(SqlConnection *connection, FindVariant variant, const QString &masterTable,
                 const QString &detailTable, QString *masterSql, QString *detailSql, QWidget *parent)
{
    TDLGFrmFINDBILL dialog(variant, masterTable.chopped(1), connection, parent);
    dialog.loadItems(masterTable);
    // A set execHook replaces the modal loop. It gets the dialog with its items loaded and must
    // return a dialog code.
    const int result = TDLGFrmFINDBILL::execHook ? TDLGFrmFINDBILL::execHook(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    *masterSql = dialog.EditRETURNSTR;
    *detailSql = QStringLiteral(" select * from  ") + detailTable + QStringLiteral(" where BILLID=:BILLID ORDER BY ITEMNO");
    return true;
}
