// The main menu as one table: every item with its gates and its action.

#include "UFrmMain.h"
#include "database/FinanceProcedures.h"

#include "FormRegistry.h"
#include "MaintenanceWindows.h"
#include "SysParams.h"
#include "SystemInfo.h"
#include "UAboutBox.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "b_Global.h"
#include "database/CashFlow.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QMenuBar>
#include <QSqlQuery>
#include <QUrl>

namespace {

// The values are single bits, so a table row joins its gates with | and the code tests each with
// &. For example E | Adm is 2 | 16 = 18, and 18 & V is 0, so the visible test is skipped for that
// row. A new gate needs the next free bit and a test in passGates. Hidden is read by buildMenu and
// not by passGates.
enum Gate : unsigned {
    V = 1u << 0,                // the item's Visible flag (the user's rights)
    E = 1u << 1,                // the item's Enabled flag
    S = 1u << 2,                // stock books started
    F = 1u << 3,                // finance books started
    Adm = 1u << 4,              // enabled for the administrator only
    Areas = 1u << 5,            // the area table has rows
    NotStarted = 1u << 6,       // stock books not started yet
    FinNotStarted = 1u << 7,    // finance books not started yet
    Hidden = 1u << 8,           // never shown
};

// Selects the branch of runEntry that carries out a row, and with it the fields that must be
// filled: Open, Window, Command and Url read target, Warn reads text, and Special calls handler.
enum class Kind {
    Open,       // open the form `target` by name
    Window,     // the stay-on-top window of instance name `target`
    Command,    // the registered command `target`, with `text` as its one argument when set
    Warn,       // a warning `text`
    Url,        // the shell's default action on `target`
    Special,    // `handler`; `target` names a command it needs
    // The gates are still checked, then the click ends without doing anything.
    None,
};

const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kNoRightUser = QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户");
const QString kNotStarted = QStringLiteral("帐套未启用，只能输入仓库库存初始化单据");
const QString kFinanceNotStarted = QStringLiteral("财务帐套未启用，不能登帐！");

// The name becomes the object name of the menu's action. The caption serves both as the visible
// title and as the first part of an item's path, so the two spellings must match exactly, inner
// spaces included.
struct TopMenu
{
    const char *name;
    const char *caption;
};

// The top-level menus, in menu-bar order; the two command items follow them.
const TopMenu kTopMenus[] = {
    {"N49", "【 系 统 管 理 】"},
    {"N1", "【 基 础 资 料 】"},
    {"N130", "【 初始化录入 】"},
    {"fahuochuli", "【填制业务单据】"},
    {"N112", "【财 务 管 理】"},
    {"tuihuochuli", "【统计报表查询】"},
    {"N59", "【 帮 助 】"},
};

// Periods are strings of the form YYYYMM: "202403" gives the year "2024" here and the month "03"
// below. The month keeps its leading zero because it stays text.
QString year(const QString &period) { return period.left(4); }
QString month(const QString &period) { return period.mid(4, 2); }

// Whether sql with its bound values gives at least one row.
bool hasRows(const QString &sql, const QVariantList &values)
{
    // A fresh query stands before its first row, so next() is true exactly when there is a row to
    // step onto. The values are bound to the question marks in their list order.
    QSqlQuery q = DmData->cntRemote->exec(sql, values);
    return q.next();
}

// Refreshes the shared period in SystemInfo. Handlers that test vouchers or pass on a year and
// month read that copy, so they call this first; otherwise they could work on a period that has
// since been closed or reopened.
void rereadFinancePeriod()
{
    SystemInfo.CurCWYYYYMM = GetCurrentCWPeriod();
}

// Unposted (flag 0) or posted (flag 1) vouchers in the current accounting period.
bool hasVouchers(int posted)
{
    // COALESCE makes a voucher whose flag is NULL count as unposted. Without it, NULL = 0 would
    // not be true in SQL, and such a voucher would be missed by the checks that hold back profit
    // transfer and period close.
    return hasRows(QStringLiteral("SELECT * FROM CW_PingZhengM WHERE COALESCE(FlagPost, 0) = ? AND YYYYMM = ?"),
                   {posted, SystemInfo.CurCWYYYYMM});
}

} // namespace

// One row of the menu table. The members up to kind are given in each row; the later ones default
// to null, so a row can stop as soon as it has what its kind and gates need. The pointers refer to
// string literals, which live as long as the program, so nothing here is owned or freed.
struct TFrmMain::MenuEntry
{
    // Key of the item: it becomes the object name of its action and is what Click looks up. It
    // must be unique, since findEntry stops at the first match.
    const char *name;
    // The slash separates levels, so no caption may contain one itself.
    const char *path;           // top menu caption / submenu / ... / item caption
    unsigned gates;
    Kind kind;
    const char *target = nullptr;
    // A row with the F gate must set this, because passGates shows it as the reason when the
    // finance books are not started.
    const char *text = nullptr; // finance refusal, warning or command argument
    // Must be set for Kind::Special, as runEntry calls it without a null check. It receives its
    // own row, so one handler can serve several items: financePeriodDialog runs whatever command
    // the row names.
    void (TFrmMain::*handler)(const MenuEntry &) = nullptr;

    // Takes the part after the last slash: a path ending in "/往来单位/区域资料" gives "区域资料". A path with
    // no slash, such as that of N110, comes back whole.
    QString caption() const { return QString::fromUtf8(path).section(QLatin1Char('/'), -1); }
};

// Returns the one shared table by reference. findEntry hands out pointers into it, so it must stay
// a static object that is not changed after it is built.
const QList<TFrmMain::MenuEntry> &TFrmMain::menuTable()
{
    // Built on the first call and kept from then on. Row order is meaningful: items appear in
    // their menu in this order, and a submenu takes its place where its first row stands.
    static const QList<MenuEntry> table{
        // 【 系 统 管 理 】
        {"N7", "【 系 统 管 理 】/操作员资料", E | Adm, Kind::Open, "formUsers"},
        {"N97", "【 系 统 管 理 】/操作员授权", E | Adm, Kind::Open, "FormUSERSSecurity"},
        {"N8", "【 系 统 管 理 】/操作员密码设置", 0, Kind::Special, nullptr, nullptr, &TFrmMain::changePassword},
        {"N230", "【 系 统 管 理 】/重新登录(切换用户)", 0, Kind::Special, nullptr, nullptr, &TFrmMain::reloginItem},
        {"N94", "【 系 统 管 理 】/帐套选项", E | Adm, Kind::Window, "FORMCGWSET"},
        {"N37", "【 系 统 管 理 】/帐套管理/数据备份", V, Kind::Command, "BackupDatabase"},
        {"N70", "【 系 统 管 理 】/帐套管理/数据恢复", E | Adm, Kind::Command, "RestoreDatabase"},
        {"N92", "【 系 统 管 理 】/帐套管理/升级补丁", V | Adm, Kind::Open, "FormUpgradeDB"},
        {"N19", "【 系 统 管 理 】/帐套管理/系统数据重建", E | Adm, Kind::Command, "RebuildDatabase"},
        {"N16", "【 系 统 管 理 】/帐套管理/删除单据和明细帐工具", Adm, Kind::Window, "FORMDELDATA"},
        {"N12", "【 系 统 管 理 】/基础资料导入", E | Adm, Kind::Command, "ShowDataImport"},
        {"N95", "【 系 统 管 理 】/功能编码维护", Hidden, Kind::Command, "ShowFunctionCodes"},
        {"N60", "【 系 统 管 理 】/导入列设置", Hidden, Kind::Command, "ShowColumnImport"},
        // 【 基 础 资 料 】
        {"N30", "【 基 础 资 料 】/往来单位/区域资料", V, Kind::Open, "formAREA"},
        {"N31", "【 基 础 资 料 】/往来单位/供应商资料", V | Areas, Kind::Open, "FormVENDOR"},
        {"N32", "【 基 础 资 料 】/往来单位/客户资料", V | Areas, Kind::Open, "FormClient"},
        {"N24", "【 基 础 资 料 】/钢    材/计量单位", V, Kind::Open, "FormUNIT"},
        {"N23", "【 基 础 资 料 】/钢    材/钢材档案资料", V, Kind::Open, "FormGOODS"},
        {"N172", "【 基 础 资 料 】/钢    材/钢材产品定价-按品种", V | S, Kind::Open, "FormGoodsPrice"},
        {"N225", "【 基 础 资 料 】/钢    材/钢材产品定价-按采购批次", V, Kind::Open, "FormGoodsPriceBATCH"},
        {"N78", "【 基 础 资 料 】/钢    材/产地资料", V, Kind::Open, "FormChanDi"},
        {"N85", "【 基 础 资 料 】/钢    材/材质资料", V, Kind::Open, "FormCaiZhi"},
        {"N10", "【 基 础 资 料 】/仓库资料", V, Kind::Open, "FormSTORE"},
        {"N220", "【 基 础 资 料 】/入库类别", V, Kind::Open, "formRUKUTYPE"},
        {"N221", "【 基 础 资 料 】/出库类别", V, Kind::Open, "FormCHUKUTYPE"},
        {"N58", "【 基 础 资 料 】/运输单位", V, Kind::Open, "FormYunShuDW"},
        {"N35", "【 基 础 资 料 】/部门员工/部门资料", V, Kind::Open, "FormBUMEN"},
        {"N39", "【 基 础 资 料 】/部门员工/员工类型", V, Kind::Open, "FormEMPTYPE"},
        {"N34", "【 基 础 资 料 】/部门员工/员工资料", V, Kind::Open, "FormEMPLOY"},
        {"N142", "【 基 础 资 料 】/收入类别资料", V, Kind::Open, "FormINTYPE"},
        {"N143", "【 基 础 资 料 】/支出类别资料", V, Kind::Open, "FormOUTTYPE"},
        {"N140", "【 基 础 资 料 】/现金银行资料", V, Kind::Open, "FormBANK"},
        {"N141", "【 基 础 资 料 】/收付款方式", V, Kind::Open, "FormPAYTYPE"},
        {"N126", "【 基 础 资 料 】/会计科目", V, Kind::Command, "ShowChartOfAccounts", "1"},
        {"N131", "【 基 础 资 料 】/凭证摘要", V, Kind::Open, "FormZhaiYao"},
        // 【 初始化录入 】
        {"N22", "【 初始化录入 】/期初库存录入", V, Kind::Open, "FormCSHBILL"},
        {"N139", "【 初始化录入 】/期初应收款录入", 0, Kind::Warn, nullptr, "请在客户资料中录入"},
        {"N144", "【 初始化录入 】/期初应付款录入", 0, Kind::Warn, nullptr, "请在供应商资料中录入"},
        {"N158", "【 初始化录入 】/期初现金银行录入", 0, Kind::Warn, nullptr, "请在现金银行资料中录入"},
        {"N93", "【 初始化录入 】/启用进销存帐套", E | Adm | NotStarted, Kind::Window, "FORMSTART"},
        {"N174", "【 初始化录入 】/账务初始数据", V, Kind::Open, "CW_FormCSH"},
        {"N206", "【 初始化录入 】/启用财务帐套", E | FinNotStarted, Kind::Window, "FORMCW_START"},
        {"N208", "【 初始化录入 】/反启用财务帐套", 0, Kind::Special, nullptr, nullptr, &TFrmMain::financeUnstart},
        // 【填制业务单据】
        {"N114", "【填制业务单据】/采购管理/采购订单", V | S, Kind::Open, "FormCGDDBILL"},
        {"N50", "【填制业务单据】/采购管理/采购入库", V | S, Kind::Open, "FormStoreDouble"},
        {"N168", "【填制业务单据】/采购管理/采购退货", V | S, Kind::Open, "FormCGTHBILL"},
        {"N51", "【填制业务单据】/采购管理/付款单", V | S, Kind::Open, "FormCGFKBILL"},
        {"N113", "【填制业务单据】/采购管理/采购发票登记", V, Kind::Open, "FormCGFPBILL"},
        {"N115", "【填制业务单据】/销售管理/销售订单", V | S, Kind::Open, "FormXSDDBILL"},
        {"N27", "【填制业务单据】/销售管理/销售出库", V | S, Kind::Open, "FormXSCKBILL"},
        {"N169", "【填制业务单据】/销售管理/销售退货", V | S, Kind::Open, "FormXSTHBILL"},
        {"N81", "【填制业务单据】/销售管理/收款单", V | S, Kind::Open, "FormXSSKBILL"},
        {"N124", "【填制业务单据】/销售管理/销售发票登记", V | S, Kind::Open, "FormXSFPBILL"},
        {"N69", "【填制业务单据】/运费付款单", V | S, Kind::Open, "FormYunFeiFKBILL"},
        {"N53", "【填制业务单据】/入库单", V | S, Kind::Open, "FormQTRKBILL"},
        {"N55", "【填制业务单据】/出库单", V | S, Kind::Open, "FormQTCKBILL"},
        {"N61", "【填制业务单据】/转仓单(移库)", V | S, Kind::Open, "FormCKDBBILL"},
        {"N41", "【填制业务单据】/仓库盘点单", V | S, Kind::Open, "FormCKPDBILL"},
        {"N170", "【填制业务单据】/切割单", V | S, Kind::Open, "FormQGDBILL"},
        {"N164", "【填制业务单据】/加工单", V | S, Kind::Open, "FormJGDBILL"},
        {"A1", "【填制业务单据】/A型切割单", V | S, Kind::Open, "FormQGADBILL"},
        {"N146", "【填制业务单据】/现金银行/其他收入单", V | S, Kind::Open, "FormStoreDouble2005"},
        {"N147", "【填制业务单据】/现金银行/费用开支单", V | S, Kind::Open, "FormStoreFYKZBILL"},
        {"N145", "【填制业务单据】/现金银行/银行存取款单", V | S, Kind::Open, "FormMOVEBILL"},
        {"N98", "【填制业务单据】/月末处理/重算本期成本", V, Kind::Window, "FrmSTORE_Calculate_Aprice"},
        {"N88", "【填制业务单据】/月末处理/月末结帐", E | Adm, Kind::Window, "FrmYueJie"},
        {"N89", "【填制业务单据】/月末处理/取消结帐", E | Adm, Kind::Window, "FrmYueJieDEL"},
        // 【财 务 管 理】
        {"N175", "【财 务 管 理】/凭证录入", V | F, Kind::Open, "FormCWPingZBILL", "财务帐套未启用，只能进行会计科目初始化"},
        {"N176", "【财 务 管 理】/凭证查找", V, Kind::Open, "FormCW_PingZhengCZ"},
        {"N177", "【财 务 管 理】/凭证审核", V, Kind::Open, "FormCW_PingZhengSH"},
        {"N178", "【财 务 管 理】/凭证登帐", V | F, Kind::Special, "ShowVoucherPosting", "财务帐套未启用，不能登帐！", &TFrmMain::voucherPosting},
        {"N181", "【财 务 管 理】/结转损益", V | F, Kind::Special, "ShowProfitLossTransfer", "财务帐套未启用，不能进行结转损益", &TFrmMain::profitLossTransfer},
        {"N182", "【财 务 管 理】/期末结账", V, Kind::Special, "ShowPeriodClose", nullptr, &TFrmMain::periodClose},
        {"N184", "【财 务 管 理】/日记账", V, Kind::Open, "FormCW_RJZINOUTMXB"},
        {"N185", "【财 务 管 理】/明细分类账", V, Kind::Open, "FormCW_INOUTMXB"},
        {"N186", "【财 务 管 理】/多栏账", 0, Kind::None},
        {"N187", "【财 务 管 理】/总分类账", V, Kind::Open, "FormCW_ZongFenLeiZhang"},
        {"N188", "【财 务 管 理】/科目汇总表", V, Kind::Open, "FormCW_KeMuHZB"},
        {"N190", "【财 务 管 理】/科目余额汇总表", V, Kind::Open, "FormCW_KeMuYuEHZB"},
        {"N191", "【财 务 管 理】/试算平衡表", V, Kind::Open, "FormCW_ShiSuanPHB"},
        {"N193", "【财 务 管 理】/利润表模版", V, Kind::Open, "FormCW_LiRunBiaoMBBILL"},
        {"N194", "【财 务 管 理】/利润表", V, Kind::Open, "FormCW_LiRunBiaoBILL"},
        {"N196", "【财 务 管 理】/资产负债表模版", V, Kind::Open, "FormCW_ZiChanFZBMBBILL"},
        {"N197", "【财 务 管 理】/资产负债表", V, Kind::Open, "FormCW_ZiChanFZBBILL"},
        {"N200", "【财 务 管 理】/现金流量表/现金流量代码设置", V, Kind::Open, "FormCW_XianJINLXM"},
        {"N201", "【财 务 管 理】/现金流量表/现金流量初始数据", V, Kind::Special, "ShowCashFlowOpening", nullptr, &TFrmMain::cashFlowOpening},
        {"N202", "【财 务 管 理】/现金流量表/现金流量金额分配", V, Kind::Open, "FormCW_XianJIN"},
        {"N204", "【财 务 管 理】/现金流量表/现金流量表模版", V, Kind::Open, "FormCW_XianJinLLBiaoMBBILL"},
        {"N205", "【财 务 管 理】/现金流量表/现金流量表", V, Kind::Open, "FormCW_XianJinLLBiaoBILL"},
        {"N212", "【财 务 管 理】/辅助工具/反审核", V, Kind::Special, "ShowUnaudit", nullptr, &TFrmMain::financePeriodDialog},
        {"N213", "【财 务 管 理】/辅助工具/反登帐", V | F, Kind::Special, "ShowUnpost", "财务帐套未启用，不能登帐！", &TFrmMain::financePeriodDialog},
        {"N214", "【财 务 管 理】/辅助工具/反结账", V | F, Kind::Special, "ShowUnclose", "财务帐套未启用，不能反结账！", &TFrmMain::unclose},
        // 【统计报表查询】
        {"N224", "【统计报表查询】/采购报表/供应商采购订单明细表", V, Kind::Open, "FormVENDORCGDDMXB"},
        {"N228", "【统计报表查询】/采购报表/商品采购订单明细表", V, Kind::Open, "FormGOODSCGDDMXB"},
        {"N116", "【统计报表查询】/采购报表/供应商供货汇总表", V, Kind::Open, "FormVENDORCGRKHZTJB"},
        {"N117", "【统计报表查询】/采购报表/供应商供货明细表", V, Kind::Open, "FormVENDORCGRKMXB"},
        {"N102", "【统计报表查询】/采购报表/商品采购汇总表", V, Kind::Open, "FormStoreDoubleHZTJB"},
        {"N104", "【统计报表查询】/采购报表/商品采购明细表", V, Kind::Open, "FormStoreDoubleMXB"},
        {"N217", "【统计报表查询】/采购报表/采购明细表", V, Kind::Open, "FormCGMXB"},
        {"N111", "【统计报表查询】/采购报表/采购发票统计表", V, Kind::Open, "FormCGFaPiaoTJB"},
        {"N227", "【统计报表查询】/销售报表/客户销售订单明细表", V, Kind::Open, "FormCLIENTXSDDMXB"},
        {"N229", "【统计报表查询】/销售报表/商品销售订单明细表", V, Kind::Open, "FormGOODSXSDDMXB"},
        {"N119", "【统计报表查询】/销售报表/客户销售汇总表", V, Kind::Open, "FormCLIENTXSCKHZTJB"},
        {"N120", "【统计报表查询】/销售报表/客户销售明细表", V, Kind::Open, "FormCLIENTXSCKMXB"},
        {"N105", "【统计报表查询】/销售报表/商品销售汇总表", V, Kind::Open, "FormXSCKBILLHZTJB"},
        {"N107", "【统计报表查询】/销售报表/商品销售明细表", V, Kind::Open, "FormXSCKBILLMXB"},
        {"N215", "【统计报表查询】/销售报表/销售明细表", V, Kind::Open, "FormXSMXB"},
        {"N133", "【统计报表查询】/销售报表/销售毛利汇总表(按客户)", V, Kind::Open, "FormCLIENTXSCKMLR"},
        {"N128", "【统计报表查询】/销售报表/销售毛利汇总表(按商品)", V, Kind::Open, "FormXSCKBILLMLRHZB"},
        {"N134", "【统计报表查询】/销售报表/销售毛利明细表", V, Kind::Open, "FormGOODSXSCKMLRMXB"},
        {"N136", "【统计报表查询】/销售报表/销售按单毛利计算", V, Kind::Open, "FormXSCKBILLMLR"},
        {"N36", "【统计报表查询】/销售报表/销售日报表", V, Kind::Open, "FormXSCKDayBB"},
        {"N56", "【统计报表查询】/销售报表/销售月报表", V, Kind::Open, "FormXSCKMonthBB"},
        {"N109", "【统计报表查询】/销售报表/销售发票统计表", V, Kind::Open, "FormXSFaPiaoTJB"},
        {"N5", "【统计报表查询】/入库单报表/入库单汇总表", V, Kind::Open, "FormRKHZTJB"},
        {"N77", "【统计报表查询】/入库单报表/入库单明细表", V, Kind::Open, "FormRKMXB"},
        {"N63", "【统计报表查询】/出库单报表/出库单汇总表", V, Kind::Open, "FormCKHZTJB"},
        {"N79", "【统计报表查询】/出库单报表/出库单明细表", V, Kind::Open, "FormCKMXB"},
        {"N66", "【统计报表查询】/转仓单报表/转仓单汇总表", V, Kind::Open, "FormDBHZTJB"},
        {"N80", "【统计报表查询】/转仓单报表/转仓单明细表", V, Kind::Open, "FormDBMXB"},
        {"N67", "【统计报表查询】/盘点单报表/盘点单汇总表", V, Kind::Open, "FormPDHZTJB"},
        {"N82", "【统计报表查询】/盘点单报表/盘点单明细表", V, Kind::Open, "FormPDMXB"},
        {"N45", "【统计报表查询】/应收与应付报表/应收帐款汇总表", V, Kind::Open, "FormCLIENTYYYYMMDD"},
        {"N44", "【统计报表查询】/应收与应付报表/应收帐款明细表", V, Kind::Open, "FormCLIENTINOUTMXBREP"},
        {"N108", "【统计报表查询】/应收与应付报表/销售未收款单据报表", V, Kind::Open, "FormXSWSBILL"},
        {"N47", "【统计报表查询】/应收与应付报表/应付帐款汇总表", V, Kind::Open, "FormVENDORYYYYMMDD"},
        {"N57", "【统计报表查询】/应收与应付报表/应付帐款明细表", V, Kind::Open, "FormVENDORINOUTMXBREP"},
        {"N171", "【统计报表查询】/应收与应付报表/采购未付款单据报表", V, Kind::Open, "FormCGWFBILL"},
        {"N62", "【统计报表查询】/运输单位应付帐款汇总表", V, Kind::Open, "FormYunShuDWYYYYMMDD"},
        {"N68", "【统计报表查询】/运输单位应付帐款明细帐", V, Kind::Open, "FormYunShuDWINOUTMXBREP"},
        {"N72", "【统计报表查询】/运输清单报表", V, Kind::Open, "FormYunShuQingDan"},
        {"N166", "【统计报表查询】/调平金额明细表", V, Kind::Open, "FormTPHZB"},
        {"N150", "【统计报表查询】/现金银行报表/现金银行汇总表", V, Kind::Open, "FormBANKYYYYMMDD"},
        {"N149", "【统计报表查询】/现金银行报表/现金银行明细表", V, Kind::Open, "FormBANKINOUTMXBREP"},
        {"N152", "【统计报表查询】/现金银行报表/其他收入汇总表", V, Kind::Open, "FormQTSRBILLTREE"},
        {"N153", "【统计报表查询】/现金银行报表/其他收入明细表", V, Kind::Open, "FormQTSRMXB"},
        {"N155", "【统计报表查询】/现金银行报表/费用开支汇总表", V, Kind::Open, "FormFYKZBILLTREE"},
        {"N156", "【统计报表查询】/现金银行报表/费用开支明细表", V, Kind::Open, "FormFYKZMXB"},
        {"N83", "【统计报表查询】/库 存 报 表/库存汇总表", V, Kind::Open, "FormSTOREHZB"},
        {"N84", "【统计报表查询】/库 存 报 表/库存明细表", V, Kind::Open, "FormSTOREMXB"},
        {"N4", "【统计报表查询】/库 存 报 表/当前库存余额", V, Kind::Special, nullptr, nullptr, &TFrmMain::openStockBalance},
        {"N162", "【统计报表查询】/库 存 报 表/当前库存余额--先进先出法", V, Kind::Open, "FormSTORELEDGER_XIAN"},
        {"N129", "【统计报表查询】/库 存 报 表/商品货位报表", V, Kind::Open, "FormGOODS_STOREMXB"},
        {"N3", "【统计报表查询】/库 存 报 表/库存报警查询", V, Kind::Command, "ShowStockAlarm"},
        // 【 帮 助 】 and the two command items
        {"N64", "【 帮 助 】/帮    助", 0, Kind::Special, nullptr, nullptr, &TFrmMain::openHelp},
        {"N38", "【 帮 助 】/Zembric软件网站", 0, Kind::Url, "http://www.zembric.com"},
        {"N52", "【 帮 助 】/电子邮件", 0, Kind::Url, "mailto:service@zembric.com"},
        {"N48", "【 帮 助 】/关于...", 0, Kind::Special, nullptr, nullptr, &TFrmMain::showAboutBox},
        {"N29", "【退出系统】", 0, Kind::Special, nullptr, nullptr, &TFrmMain::exitItem},
        {"N110", "显示导航图", 0, Kind::Special, nullptr, nullptr, &TFrmMain::openDesktopItem},
    };
    return table;
}

// Linear search by exact, case-sensitive name. The result points into the static table and is null
// for an unknown name, which each caller has to handle.
const TFrmMain::MenuEntry *TFrmMain::findEntry(const QString &itemName)
{
    for (const MenuEntry &e : menuTable())
        if (itemName == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// Names come in table order. The top-level menus and the separator N6 are not rows of the table,
// so they are not in this list.
QStringList TFrmMain::menuItemNames()
{
    QStringList names;
    for (const MenuEntry &e : menuTable())
        names << QString::fromLatin1(e.name);
    return names;
}

// An unknown name gives an empty string rather than an error.
QString TFrmMain::menuCaption(const QString &itemName)
{
    const MenuEntry *e = findEntry(itemName);
    return e ? e->caption() : QString();
}

// Pairs of object name and caption, in menu-bar order.
QList<QPair<QString, QString>> TFrmMain::topMenus()
{
    QList<QPair<QString, QString>> out;
    for (const TopMenu &top : kTopMenus)
        out.append({QString::fromLatin1(top.name), QString::fromUtf8(top.caption)});
    return out;
}

// Finds the top menu by comparing the first part of the item's path with the captions in
// kTopMenus. N24, for instance, starts with "【 基 础 资 料 】" and gives "N1". The result is empty for
// an unknown item and for those placed directly on the bar, N29 and N110.
QString TFrmMain::menuTopName(const QString &itemName)
{
    const MenuEntry *e = findEntry(itemName);
    if (!e)
        return {};
    const QString path = QString::fromUtf8(e->path);
    if (!path.contains(QLatin1Char('/')))
        return {};
    // Section 0 to 0 is the text before the first slash, however many submenus follow.
    const QString top = path.section(QLatin1Char('/'), 0, 0);
    for (const TopMenu &menu : kTopMenus)
        if (top == QString::fromUtf8(menu.caption))
            return QString::fromLatin1(menu.name);
    return {};
}

// Only rows of Kind::Open have a fixed form. N4 also opens one, but its handler picks the form at
// run time, so it gives an empty string here, as do commands, windows and unknown names.
QString TFrmMain::menuFormName(const QString &itemName)
{
    const MenuEntry *e = findEntry(itemName);
    return e && e->kind == Kind::Open ? QString::fromLatin1(e->target) : QString();
}

// Creates the top menus first and then walks the table, adding submenus on demand. Each call would
// add a full new set of menus and actions, so it is meant to run once per window, and before any
// item is run, because runEntry looks up the actions made here.
void TFrmMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    QHash<QString, QMenu *> menus;      // by path
    for (const TopMenu &top : kTopMenus) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(top.caption));
        // The name is put on the menu's action, not on the menu, so that menuItem can find
        // top-level menus in the same way as items.
        menu->menuAction()->setObjectName(QString::fromLatin1(top.name));
        menus.insert(QString::fromUtf8(top.caption), menu);
    }
    // Returns the menu for a path and creates it if it is new. For the parent path of N30 it adds
    // the submenu 往来单位; N31 and N32 then get the same menu from the hash.
    const auto menuFor = [&](const QString &path) {
        QMenu *menu = menus.value(path);
        if (menu)
            return menu;
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        // The parent must already be in the hash, since only the last level is created. A path
        // must therefore begin with a caption from kTopMenus, and a deeper submenu needs an
        // earlier row that created the level above it; otherwise parent is null.
        QMenu *parent = menus.value(path.left(cut));
        menu = parent->addMenu(path.mid(cut + 1));
        menus.insert(path, menu);
        return menu;
    };

    for (const MenuEntry &e : menuTable()) {
        const QString path = QString::fromUtf8(e.path);
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        // The window is the parent, so it owns the action and menuItem can find it among its
        // children.
        auto *item = new QAction(e.caption(), this);
        item->setObjectName(QString::fromLatin1(e.name));
        item->setVisible(!(e.gates & Hidden));
        // With no slash in the path the item goes straight onto the bar, after the top menus that
        // were added above.
        if (cut < 0)
            bar->addAction(item);
        else
            menuFor(path.left(cut))->addAction(item);
        // The lambda keeps its own copy of the name, as the loop's locals are gone when the item
        // is triggered. Click then looks the row up again by that name.
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this, [this, name] { Click(name); });
        // 帐套管理 ends with its separator, an administrator item of its own.
        if (qstrcmp(e.name, "N16") == 0) {
            // Added right after N16, so a row for the same submenu placed later in the table would
            // appear below the line.
            QAction *separator = menuFor(path.left(cut))->addSeparator();
            // The separator has no table row; this name is how enableAdministratorItems reaches
            // it.
            separator->setObjectName(QStringLiteral("N6"));
        }
    }
}

// Searches the window's children at all depths, so it also finds actions owned by menus, such as
// the separator and the top-level menu actions. The result is null when there is no such name.
QAction *TFrmMain::menuItem(const QString &itemName) const
{
    for (QAction *a : findChildren<QAction *>(itemName))
        return a;
    return nullptr;
}

// Sets the enabled flag of the Adm rows both ways, on for the administrator and off for others. It
// must therefore run again after a change of user, or the items keep the state of the previous
// one. Rows without Adm are left alone.
void TFrmMain::enableAdministratorItems()
{
    const bool admin = SystemInfo.isAdministrator();
    // The list starts with the separator because the loop over the table cannot supply it.
    QStringList items{QStringLiteral("N6")};
    for (const MenuEntry &e : menuTable())
        if (e.gates & Adm)
            items << QString::fromLatin1(e.name);
    for (const QString &name : items)
        if (QAction *a = menuItem(name))
            a->setEnabled(admin);
}

// Entry point for a menu action and for any caller that knows an item's name. Lookup, gates and
// action all run inside runGuarded, so an exception from any of them, the one for an unknown name
// included, passes through it.
void TFrmMain::Click(const QString &itemName)
{
    runGuarded([&] {
        const MenuEntry *entry = findEntry(itemName);
        if (!entry)
            throw Exception(QStringLiteral("菜单项%1不存在").arg(itemName));
        runEntry(*entry);
    });
}

// Tests the gates in a fixed order and stops at the first that fails, so a user without the right
// hears about that before anything about the books. There is no return value: a refusal reaches
// runEntry only as an exception. The item must not be null, because its visibility is read
// whatever the gates are.
void TFrmMain::passGates(const MenuEntry &e, QAction *item)
{
    // The right is carried by the action's own visible flag, so whoever sets up a user's rights
    // must set it on the action.
    if ((e.gates & V) && !item->isVisible())
        AbortWithWarning(kNoRight);
    // A hidden action also reads as disabled; then only the administrator rule counts.
    const bool disabled = item->isVisible() ? !item->isEnabled()
                                            : (e.gates & Adm) && !SystemInfo.isAdministrator();
    // For a visible item the enabled flag decides. For a hidden one, N19 (E | Adm) is refused to
    // anyone but the administrator, while N206, which lacks Adm, passes this test. N7 has a
    // wording of its own.
    if ((e.gates & E) && disabled)
        AbortWithWarning(qstrcmp(e.name, "N7") == 0 ? kNoRightUser : kNoRight);
    if ((e.gates & S) && IsAccountStarted() == 0)
        AbortWithWarning(kNotStarted);
    if ((e.gates & F) && IsFinanceStarted() == 0)
        AbortWithWarning(QString::fromUtf8(e.text));
    // Used by the supplier and customer rows, N31 and N32, whose forms stay closed until an area
    // has been entered.
    if ((e.gates & Areas) && DmData->IsSqlEmpty(QStringLiteral(" select *  from AREA ")))
        AbortWithWarning(QStringLiteral("区域资料不能为空，先建立区域资料"));
    // The reverse of the S gate: the item that starts the stock books is refused once they are
    // started. The test below does the same for the finance books.
    if ((e.gates & NotStarted) && IsAccountStarted() == 1)
        AbortWithWarning(QStringLiteral("帐套已经启用"));
    if ((e.gates & FinNotStarted) && IsFinanceStarted() == 1)
        AbortWithWarning(QStringLiteral("财务帐套已经启用"));
}

// Carries out one row: the gates first, then the branch for its kind. As a refusal leaves by
// exception, no action begins before all gates have passed.
void TFrmMain::runEntry(const MenuEntry &e)
{
    passGates(e, menuItem(QString::fromLatin1(e.name)));
    const QString caption = e.caption();
    // Rows without a target have a null pointer here, which fromLatin1 turns into a null string.
    const QString target = QString::fromLatin1(e.target);
    switch (e.kind) {
    case Kind::Open:
        OpenFormByName(target, QString(), QString(), 0, caption);
        break;
    case Kind::Window:
        OpenStayOnTopWindow(target, caption);
        break;
    case Kind::Command:
        // A row without text passes an empty argument list. N126 passes the single argument "1".
        FormRegistry::runCommand(target, e.text ? QStringList{QString::fromUtf8(e.text)} : QStringList(),
                                 caption);
        break;
    case Kind::Warn:
        // There is no break: the branch relies on AbortWithWarning not returning, or control would
        // run on into the Url case.
        AbortWithWarning(QString::fromUtf8(e.text));
    case Kind::Url:
        QDesktopServices::openUrl(QUrl(target));
        break;
    // The check applies only to rows that name a command. N178 does, so its command is looked up
    // before the handler runs; N8 and N29 name none and go straight to their handlers.
    case Kind::Special:
        // What the item hands over to must exist before anything is changed.
        if (e.target && !FormRegistry::hasCommand(target))
            RefuseNotYetAvailable(caption);
        (this->*e.handler)(e);
        break;
    case Kind::None:
        break;
    }
}

// --- actions of single items ---

void TFrmMain::openStockBalance(const MenuEntry &e)
{
    // A NULL right converts to 0, so the user gets the restricted form.
    const int right = DmData->cntRemote
                          ->scalar(QStringLiteral("SELECT CBPriceQX FROM Users WHERE UserID = ?"),
                                   {SystemInfo.LoginUserID})
                          .toInt();
    // Only the value 1 opens FormSTORELEDGER; any other value leads to FormSTORELEDGER_QTY. Both
    // get the same caption from the row.
    OpenFormByName(right == 1 ? QStringLiteral("FormSTORELEDGER") : QStringLiteral("FormSTORELEDGER_QTY"),
                   QString(), QString(), 0, e.caption());
}

void TFrmMain::openDesktopItem(const MenuEntry &)
{
    OpenDesktop();
}

void TFrmMain::exitItem(const MenuEntry &)
{
    // Closes through the normal Qt close event, so the window's close handling applies here just
    // as it does to its close button.
    close();
}

QString TFrmMain::helpFile()
{
    // Built from the program's own folder and not the working directory, which can differ with the
    // way the program was started.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("NORVIK2015XP.html"));
}

void TFrmMain::openHelp(const MenuEntry &)
{
    // The page is shipped beside the program; without it the user learns why nothing opens.
    const QString file = helpFile();
    if (!QFileInfo::exists(file))
        AbortWithWarning(QStringLiteral("找不到帮助文件%1").arg(QDir::toNativeSeparators(file)));
    // openUrl returns false when the desktop cannot open the page, for instance when no program is
    // assigned to it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        AbortWithWarning(QStringLiteral("不能打开帮助文件%1").arg(QDir::toNativeSeparators(file)));
}

void TFrmMain::reloginItem(const MenuEntry &)
{
    // Any answer but yes leaves the windows and the session as they are.
    if (Global->Dialog.AskYesNo(QStringLiteral("关闭所有窗口并重新登录吗？"), ApplicationTitle()))
        leave(Leave::Relogin);
}

void TFrmMain::changePassword(const MenuEntry &)
{
    DmData->ZembricADOSecurity1.ChangePassWord();
}

void TFrmMain::showAboutBox(const MenuEntry &)
{
    // Several can be open at once; each frees itself on its own click.
    auto *box = new TAboutBox;
    // The size must be settled before the move, because the centre of the box is taken from it.
    box->adjustSize();
    // Subtracting half the box from the middle of the free area gives its top-left corner. With a
    // free area of 1920 by 1040 at the origin and a box of 400 by 300, that is (959, 519) - (199,
    // 149) = (760, 370).
    box->move(screen()->availableGeometry().center() - box->rect().center());
    box->show();
}

void TFrmMain::voucherPosting(const MenuEntry &e)
{
    rereadFinancePeriod();
    // One copy taken after the reread, so year and month come from the same period. For "202403"
    // the command receives "2024", "03" and the login name.
    const QString period = SystemInfo.CurCWYYYYMM;
    FormRegistry::runCommand(QString::fromLatin1(e.target), {year(period), month(period), SystemInfo.LoginUserName},
                             e.caption());
}

void TFrmMain::profitLossTransfer(const MenuEntry &e)
{
    // One unposted voucher in the current period is enough to stop the transfer.
    if (hasVouchers(0))
        AbortWithWarning(QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));
    FormRegistry::runCommand(QString::fromLatin1(e.target), {}, e.caption());
}

// The period is read before the voucher test, which binds it, and again after the command, which
// may have moved it on. The display is refreshed last so that it shows the new value. If the
// command throws, the last two steps are skipped.
void TFrmMain::periodClose(const MenuEntry &e)
{
    rereadFinancePeriod();
    if (hasVouchers(0))
        AbortWithWarning(QStringLiteral("本会计期间有未登帐的凭证，不能进行期末结账！"));
    FormRegistry::runCommand(QString::fromLatin1(e.target),
                             {year(SystemInfo.CurCWYYYYMM), month(SystemInfo.CurCWYYYYMM)}, e.caption());
    rereadFinancePeriod();
    ShowFinancePeriod();
}

// Shared by N212 and N213, which run different commands with the same two arguments, and called by
// unclose once its own check has passed.
void TFrmMain::financePeriodDialog(const MenuEntry &e)
{
    rereadFinancePeriod();
    FormRegistry::runCommand(QString::fromLatin1(e.target),
                             {year(SystemInfo.CurCWYYYYMM), month(SystemInfo.CurCWYYYYMM)}, e.caption());
}

void TFrmMain::unclose(const MenuEntry &e)
{
    rereadFinancePeriod();
    // The test is for posted vouchers, the opposite of the one in periodClose: a period that
    // already has postings must not give way to the one before it.
    if (hasVouchers(1))
        AbortWithWarning(QStringLiteral("本会计期间有登帐的凭证，不能反结账！"));
    financePeriodDialog(e);
    // Reopening a period can change which one is current, so the shared value and the display are
    // brought up to date after the dialog.
    rereadFinancePeriod();
    ShowFinancePeriod();
}

void TFrmMain::cashFlowOpening(const MenuEntry &e)
{
    // The rows must be in place before the command starts. runEntry has already made sure that the
    // command exists, so they are not prepared for nothing.
    CashFlow::prepareWorkRows(*DmData->cntRemote, CashFlow::OpeningBill);
    const QString period = SystemInfo.CurCWYYYYMM;
    // The command gets one text instead of two parts: "202403" becomes "2024年03月".
    FormRegistry::runCommand(QString::fromLatin1(e.target),
                             {year(period) + QStringLiteral("年") + month(period) + QStringLiteral("月")}, e.caption());
}

void TFrmMain::financeUnstart(const MenuEntry &e)
{
    // The row of this item names no command, so the check in runEntry does not cover it. The
    // handler looks for the procedure itself, and a missing host counts as a missing procedure.
    const QString procedure = FinanceCall::UnstartBooks.name();
    ProcedureHost *host = DmData->cntRemote->procedureHost();
    if (!host || !host->hasProcedure(procedure))
        RefuseNotYetAvailable(e.caption());
    int success = 0;
    try {
        // A result without a success value counts as 0 and so gives the refusal text below.
        success = FinanceCall::UnstartBooks.call(*DmData->cntRemote).success.value_or(0);
    } catch (const Exception &) {
        return;     // the books stay as they were; nothing to report
    }
    Global->Dialog.ShowInformation(success == 1 ? QStringLiteral("反启用帐套成功")
                                                : QStringLiteral("已经有凭证登帐，不能反启用帐套！"));
}
