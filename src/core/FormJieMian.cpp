/*
 * Builds the navigation desktop from constant tables: a banner, a column of group buttons, a stack
 * of centre pages and a stack of report lists. A group button's id is its row in kGroups, and
 * selectGroup turns that row into page indexes, so the tables must keep the same order as the
 * pages they number. A link either runs a menu item through FrmMain or shows a text. Object names
 * taken from the tables are how the lookup methods find the buttons again. The constructor builds
 * all parts, and FormShow then presses the first group to set the starting state.
 */
#include "FormJieMian.h"

#include "UFrmMain.h"
#include "b_Global.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHash>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pointers refer to string literals, which live as long as the program, so click handlers may
// keep them.
struct Link
{
    // Serves as caption and as object name, so it must be unique within a page for taskButton and
    // reportLink to find the right button.
    const char *text;
    const char *item;       // the menu item; nullptr: an information button
    // Read only when item is null.
    const char *info = nullptr;
};

struct CentrePage
{
    const char *pageName;
    const char *outerName;
    // selectGroup finds the panel to centre by this name.
    const char *innerName;
    // A page with an empty list shows kNotes instead of buttons.
    QList<Link> buttons;
};

// Centre pages, in page order.
const QList<CentrePage> &centrePages()
{
    // Built once, at the first call. The position in this list is the page index that
    // Group::centrePage refers to, so a page inserted in the middle shifts the numbers in kGroups.
    static const QList<CentrePage> pages{
        {"cggl", "Panel6", "PanelCGXT",
         {{"采购订单", "N114"}, {"采购入库", "N50"}, {"采购付款", "N51"}, {"采购退货", "N168"}, {"采购发票登记", "N113"}}},
        {"xsxt", "Panel7", "PanelXSXT",
         {{"销售订单", "N115"}, {"销售出库", "N27"}, {"销售收款", "N81"}, {"销售退货", "N169"}, {"销售发票登记", "N124"}}},
        {"ckxt", "Panel9", "PanelCKXT",
         {{"入库单", "N53"}, {"出库单", "N55"}, {"转仓单(移库)", "N61"}, {"切割单", "N170"}, {"加工单", "N164"},
          {"A型切割单", "A1"}, {"仓库盘点", "N41"}}},
        {"djcx", "Panel13", "PanelBANK",
         {{"其它收入单", "N146"}, {"费用开支单", "N147"}, {"银行存取款单", "N145"}, {"运费付款单", "N69"},
          {"收入类别", "N142"}, {"支出类别", "N143"}, {"现金银行", "N140"}, {"收付款方式", "N141"}}},
        {"xtgl", "Panel14", "PanelXTGL",
         {{"操作员资料", "N7"}, {"操作员权限", "N97"}, {"操作员密码", "N8"}, {"库存初始化", "N22"},
          {"应收与应付初始化", nullptr,
           "1、应收帐款初始化在客户档案资料的\"应收帐款期初\"项目输入；2、应付帐款初始化在供应商档案资料的\"应付帐款期初\"项目输入；"},
          {"现金银行帐初始化", nullptr, "现金银行帐初始化在现金银行资料的\"帐号期初余额\"项目输入；"},
          {"帐套选项", "N94"}, {"启用帐套", "N93"}, {"系统数据重建", "N19"}, {"数据恢复", "N70"},
          {"数据备份", "N37"}, {"基础资料导入", "N12"}}},
        {"CZLC", "Panel15", "PanelCZLC", {}},
        {"NewJCZL", "Panel16", "PanelJCZL",
         {{"区域资料", "N30"}, {"供应商资料", "N31"}, {"客户资料", "N32"}, {"钢材资料", "N23"}, {"计量单位", "N24"},
          {"仓库资料", "N10"}, {"运输单位", "N58"}, {"部门资料", "N35"}, {"员工类型", "N39"}, {"员工资料", "N34"},
          {"收入类别", "N142"}, {"支出类别", "N143"}, {"现金银行", "N140"}, {"收付款方式", "N141"}}},
        {"QMCL", "Panel17", "PanelQMCL",
         {{"凭证录入", "N175"}, {"凭证审核", "N177"}, {"凭证登帐", "N178"}, {"期末结帐", "N182"}, {"凭证查找", "N176"},
          {"结转损益", "N181"}, {"会计科目", "N126"}, {"凭证摘要", "N131"}, {"客户资料", "N32"}, {"供应商资料", "N31"}}},
    };
    return pages;
}

// Report links of the right column, in page order; the last two pages are empty.
const QList<QList<Link>> &reportPages()
{
    // The position is the index used by Group::rightPage. An item may stand on several pages, as
    // N4 does on the first three.
    static const QList<QList<Link>> pages{
        {{"供应商供货汇总表", "N116"}, {"供应商供货明细表", "N117"}, {"商品采购汇总表", "N102"}, {"商品采购明细表", "N104"},
         {"当前库存余额表", "N4"}, {"库存汇总表", "N83"}, {"库存明细表", "N84"}, {"应付帐款汇总表", "N47"},
         {"应付帐款明细表", "N57"}, {"采购发票统计表", "N111"}},
        {{"客户销售汇总表", "N119"}, {"客户销售明细表", "N120"}, {"商品销售汇总表", "N105"}, {"商品销售明细表", "N107"},
         {"销售毛利汇总表(按客户)", "N133"}, {"销售毛利汇总表(按商品)", "N128"}, {"销售毛利明细表", "N134"},
         {"当前库存余额表", "N4"}, {"库存汇总表", "N83"}, {"库存明细表", "N84"}, {"应收帐款汇总表", "N45"},
         {"应收帐款明细表", "N44"}, {"销售发票统计表", "N109"}},
        {{"入库管理汇总表", "N5"}, {"入库管理明细表", "N77"}, {"出库管理汇总表", "N63"}, {"出库管理明细表", "N79"},
         {"转仓单汇总表", "N66"}, {"转仓单明细表", "N80"}, {"当前库存余额表", "N4"}, {"库存汇总表", "N83"},
         {"库存明细表", "N84"}, {"商品货位报表", "N129"}, {"盘点单汇总表", "N67"}, {"盘点单明细表", "N82"}},
        {{"现金银行汇总表", "N150"}, {"现金银行明细表", "N149"}, {"其他收入汇总表", "N152"}, {"其他收入明细表", "N153"},
         {"费用开支汇总表", "N155"}, {"费用开支明细表", "N156"}},
        {{"日记账", "N184"}, {"明细分类账", "N185"}, {"多栏账", "N186"}, {"总分类账", "N187"}, {"科目汇总表", "N188"},
         {"科目余额汇总表", "N190"}, {"试算平衡表", "N191"}, {"利润表模版", "N193"}, {"利润表", "N194"},
         {"资产负债表模版", "N196"}, {"资产负债表", "N197"}, {"现金流量金额分配", "N202"}, {"现金流量表模版", "N204"},
         {"现金流量表", "N205"}},
        {},
        {},
    };
    return pages;
}

struct Group
{
    const char *button;
    const char *text;
    int centrePage;
    int rightPage;          // -1: the right column is hidden and keeps its page
};

// The rows are in screen order, and the row number becomes the button id. Page numbers do not
// follow it: "qmclBtn" is row 4 but opens centre page 7 and report page 4.
const Group kGroups[] = {
    {"CGBtn", "采购系统", 0, 0},
    {"XSBtn", "销售系统", 1, 1},
    {"CKBtn", "仓库系统", 2, 2},
    {"DJCXBtn", "现金银行", 3, 3},
    {"qmclBtn", "财务管理", 7, 4},
    {"JCZLBtn", "基础资料", 6, -1},
    {"XTGLBtn", "系统管理", 4, -1},
    {"CZLCBtn", "操作流程", 5, -1},
};
// Buttons without name or text below the real ones; with eight groups they get the ids 8 to 11.
constexpr int kBlankGroupButtons = 4;

const char *const kNotes[] = {
    "注意事项：",
    "1、系统初始化包括库存初始化、应收帐款初始化、应付帐款初始化、现金银行帐初始化；",
    "2、做完库存初始化单据，如果核对数据准确请把库存初始化单据全部记帐；",
    "3、请仔细核对库存当前余额报表、应收、应付、现金银行初始余额，如果都正确，再启用帐套；",
    "4、如果执行\"取消记帐并修改单据，然后记帐\"操作,请执行一下\"重算本期成本\"以保证成本准确；",
};

// Without a main window a click does nothing.
void runMenuItem(const char *item)
{
    if (FrmMain)
        FrmMain->Click(QString::fromLatin1(item));
}

// The style draws each standard icon anew from its pictures; the desktop's
// buttons take one of each kind.
QIcon standardIcon(const QStyle *style, QStyle::StandardPixmap kind)
{
    // Icons hold pixmaps, which must not outlive the application object, so a post routine empties
    // the table while the application shuts down. The table itself is never deleted, which keeps
    // it clear of the order in which statics are destroyed.
    static QHash<QPair<const QStyle *, int>, QIcon> *icons = [] {
        auto *made = new QHash<QPair<const QStyle *, int>, QIcon>;
        qAddPostRoutine([] { icons->clear(); });
        return made;
    }();
    // The style is part of the key, so after a change of style the old pictures are not handed out
    // for the new one.
    const auto key = qMakePair(style, int(kind));
    auto found = icons->constFind(key);
    if (found == icons->constEnd())
        found = icons->insert(key, style->standardIcon(kind));
    return *found;
}

QToolButton *linkButton(const Link &link, QWidget *parent, Qt::ToolButtonStyle style, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(parent);
    button->setText(QString::fromUtf8(link.text));
    // The lookup by text in taskButton and reportLink depends on this name.
    button->setObjectName(QString::fromUtf8(link.text));
    button->setToolButtonStyle(style);
    button->setIcon(standardIcon(parent->style(), icon));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The handlers capture the text pointer itself, not the Link, so they do not depend on how
    // long the table entry lives.
    if (link.item) {
        QObject::connect(button, &QToolButton::clicked, button, [item = link.item] { runMenuItem(item); });
    } else {
        QObject::connect(button, &QToolButton::clicked, button, [info = link.info] {
            if (Global)
                Global->Dialog.ShowMsgBox(QString::fromUtf8(info), -1);
        });
    }
    return button;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedHeight(30);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:#2f6fb0; color:white; font-weight:bold;"));
    return label;
}

} // namespace

TFrmJieMian::TFrmJieMian(QWidget *parent)
    : TFormRoot(parent)
{
    setObjectName(QStringLiteral("FrmJieMian"));
    setWindowTitle(QStringLiteral("系统功能导航"));
    // Without this the white window colour set below would not be painted for a child widget.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QFont f = font();
    f.setPointSizeF(10.5);
    setFont(f);

    // The layout must exist before buildBanner runs, because that method adds the banner to its
    // parent's layout itself. The other build methods return their widget to be placed here.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBanner(this);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildGroupColumn());
    // Only the centre stretches; the columns beside it have a fixed width.
    body->addWidget(buildCentre(), 1);
    body->addWidget(buildRightColumn());
    layout->addLayout(body, 1);
}

void TFrmJieMian::buildBanner(QWidget *parent)
{
    auto *banner = new QWidget(parent);
    // The style sheet below selects by this name, so the gradient stays on the banner and does not
    // spread to the label and button in it.
    banner->setObjectName(QStringLiteral("Panel2"));
    banner->setFixedHeight(82);
    banner->setStyleSheet(QStringLiteral("#Panel2 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 #1f5b99, stop:1 #6aa6da); }"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 0, 16, 0);
    auto *left = new QLabel(QStringLiteral("ZembricNorvik2016专业版"), banner);
    left->setObjectName(QStringLiteral("Panel4"));
    left->setStyleSheet(QStringLiteral("color:white; font-size:22px; font-weight:bold;"));
    auto *right = new QToolButton(banner);
    right->setObjectName(QStringLiteral("Image6"));
    right->setText(QStringLiteral("Zembric软件网站"));
    right->setAutoRaise(true);
    right->setCursor(Qt::PointingHandCursor);
    right->setStyleSheet(QStringLiteral("color:white;"));
    connect(right, &QToolButton::clicked, this, [] { runMenuItem("N38"); });
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    parent->layout()->addWidget(banner);
}

QWidget *TFrmJieMian::buildGroupColumn()
{
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("Panel1"));
    column->setFixedWidth(210);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleLabel(QStringLiteral("功能导航"), column));
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    fcButtonGroup1 = new QButtonGroup(this);
    fcButtonGroup1->setExclusive(true);
    const int groups = int(std::size(kGroups));
    // The ids run on from the real groups to the blank buttons, so selectGroup can tell a blank
    // one by its id alone. Blank buttons are checkable as well and belong to the same exclusive
    // group.
    for (int i = 0; i < groups + kBlankGroupButtons; ++i) {
        auto *button = new QToolButton(column);
        button->setCheckable(true);
        button->setFixedSize(135, 41);
        if (i < groups) {
            button->setObjectName(QString::fromLatin1(kGroups[i].button));
            button->setText(QString::fromUtf8(kGroups[i].text));
        }
        fcButtonGroup1->addButton(button, i);
        buttons->addWidget(button, 0, Qt::AlignRight);
    }
    // idClicked comes from a click, by the user or through click(); checking a button with
    // setChecked() would not switch the pages.
    connect(fcButtonGroup1, &QButtonGroup::idClicked, this, &TFrmJieMian::selectGroup);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return column;
}

QWidget *TFrmJieMian::buildCentre()
{
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const CentrePage &page : centrePages()) {
        // Created without a parent; the stack takes ownership when the page is added.
        auto *outer = new QWidget;
        outer->setObjectName(QString::fromLatin1(page.outerName));
        // The inner panel has a fixed size and is in no layout of the outer one, which leaves
        // selectGroup free to move it.
        auto *inner = new QWidget(outer);
        inner->setObjectName(QString::fromLatin1(page.innerName));
        inner->setFixedSize(kInnerDesignWidth, 420);
        auto *grid = new QGridLayout(inner);
        grid->setSpacing(12);
        int i = 0;
        for (const Link &link : page.buttons) {
            QToolButton *button = linkButton(link, inner, Qt::ToolButtonTextUnderIcon,
                                             link.item ? QStyle::SP_FileIcon : QStyle::SP_MessageBoxInformation);
            button->setIconSize(QSize(32, 32));
            button->setMinimumWidth(110);
            // Four buttons to a row: the fifth link has i = 4 and lands in row 1, column 0.
            grid->addWidget(button, i / 4, i % 4);
            ++i;
        }
        // Here i is still 0, so the notes fill column 0 from the top, one to a row.
        if (page.buttons.isEmpty()) {
            for (const char *note : kNotes) {
                auto *label = new QLabel(QString::fromUtf8(note), inner);
                label->setWordWrap(true);
                grid->addWidget(label, i++, 0);
            }
        }
        // rowCount() names the row after the last one used; giving that empty row the stretch
        // keeps the content at the top.
        grid->setRowStretch(grid->rowCount(), 1);
        PageControl1->addWidget(outer);
    }
    return PageControl1;
}

QWidget *TFrmJieMian::buildRightColumn()
{
    PanelRight = new QWidget(this);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelRight->setFixedWidth(210);
    auto *layout = new QVBoxLayout(PanelRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleLabel(QStringLiteral("统计报表"), PanelRight));
    PageControl2 = new QStackedWidget(PanelRight);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // Pages are added in table order, which makes the stack's index equal to the table's.
    for (const QList<Link> &links : reportPages()) {
        auto *page = new QWidget;
        auto *list = new QVBoxLayout(page);
        list->setSpacing(0);
        for (const Link &link : links)
            list->addWidget(linkButton(link, page, Qt::ToolButtonTextBesideIcon, QStyle::SP_FileDialogContentsView));
        // Takes up the space left over, so short lists stay at the top.
        list->addStretch(1);
        PageControl2->addWidget(page);
    }
    layout->addWidget(PageControl2, 1);
    return PanelRight;
}

void TFrmJieMian::selectGroup(int group)
{
    if (group < 0 || group >= int(std::size(kGroups)))
        return;     // a blank button: only the pressed button changes
    const Group &g = kGroups[group];
    PageControl1->setCurrentIndex(g.centrePage);
    // For a group with -1 the column is hidden and its stack is not touched, since -1 is no page
    // index.
    PanelRight->setVisible(g.rightPage >= 0);
    if (g.rightPage >= 0)
        PageControl2->setCurrentIndex(g.rightPage);
    QWidget *outer = PageControl1->currentWidget();
    const int width = PageControl1->width();
    // Half of the spare width goes to the left: a stack 100 pixels wider than the panel puts it at
    // x = 50. In a narrower stack it stays at 0, so its left edge remains visible.
    const int left = width > kInnerDesignWidth ? (width - kInnerDesignWidth) / 2 : 0;
    // Only the horizontal position changes; the panel keeps its height on the page.
    if (auto *inner = outer->findChild<QWidget *>(QString::fromLatin1(centrePages()[g.centrePage].innerName)))
        inner->move(left, inner->y());
}

QAbstractButton *TFrmJieMian::groupButton(const QString &name) const
{
    return findChild<QAbstractButton *>(name);
}

QAbstractButton *TFrmJieMian::taskButton(int centrePage, const QString &text) const
{
    // The search is limited to one page because texts repeat: "客户资料" stands on centre pages 6 and
    // 7. An index outside the stack gives null, as does a text the page does not have.
    QWidget *page = PageControl1->widget(centrePage);
    return page ? page->findChild<QAbstractButton *>(text) : nullptr;
}

QAbstractButton *TFrmJieMian::reportLink(int rightPage, const QString &text) const
{
    // Limited to one page for the same reason: "库存汇总表" is on report pages 0, 1 and 2.
    QWidget *page = PageControl2->widget(rightPage);
    return page ? page->findChild<QAbstractButton *>(text) : nullptr;
}

void TFrmJieMian::FormShow()
{
    // A real click rather than a direct call of selectGroup, so the button also shows as pressed.
    // It relies on kGroups having a row with this name.
    groupButton(QStringLiteral("CGBtn"))->click();
}

void TFrmJieMian::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the window may close; closed() goes out only when it
    // left the event accepted, so listeners are not told of a refused close.
    TFormRoot::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
