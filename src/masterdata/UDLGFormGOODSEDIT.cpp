/*
 * Edits steel items directly in the shared dataset DmData->AQryGOODS, through bound controls on
 * two tab pages. FormShow() puts the dataset into edit or append state, moving between records
 * posts the current row into the cache, and saving applies the cached changes in one transaction.
 * Until then 取消 can still drop them, including rows left by moving. DmData must exist before the
 * dialog is constructed, since the data source and the lookup lists come from it.
 */
#include "UDLGFormGOODSEDIT.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values 保存并新增 carries into the next item.
const char *const CopiedFields[] = {"CODE", "NAME", "SPECname", "UNIT", "LCODE", "INF_COSTINGTYPEID",
                                    "STOREID", "TOPQTY", "DOWNQty"};

// Trims first, so a value made only of blanks counts as missing in checkRow().
bool blank(const DataSet *ds, const char *field)
{
    return ds->fieldByName(QString::fromLatin1(field))->asString().trimmed().isEmpty();
}

} // namespace

TDLGFormGOODSEDIT::TDLGFormGOODSEDIT(int mode, QWidget *parent)
    : QDialog(parent), dsGoods(new DataSource(DmData->AQryGOODS, this)), m_mode(mode)
{
    setObjectName(QStringLiteral("DLGFormGOODSEDIT"));
    setWindowTitle(QStringLiteral("钢材档案资料"));
    // Takes away the title bar's close button; 保存 and 取消 settle what becomes of the cached changes
    // before they close the dialog.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    dsGoods->setAutoEdit(true);
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Takes the slot as a member pointer so that each button runs it inside runGuarded(). The
    // click handler copies the pointer, because it outlives this constructor while the parameter
    // does not.
    auto button = [&](const QString &text, void (TDLGFormGOODSEDIT::*run)()) {
        auto *b = new QToolButton(this);
        b->setText(text);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, run] { runGuarded([this, run] { (this->*run)(); }); });
        return b;
    };
    // The member names do not match the actions: ToolButtonNEW steps to the next record, and
    // ToolButtonEDIT saves and then starts a new item.
    ToolButtonDataTo = button(QStringLiteral("前一记录"), &TDLGFormGOODSEDIT::ToolButtonDataToClick);
    ToolButtonNEW = button(QStringLiteral("后一记录"), &TDLGFormGOODSEDIT::ToolButtonNEWClick);
    ToolButtonPOST = button(QStringLiteral("保存"), &TDLGFormGOODSEDIT::ToolButtonPOSTClick);
    ToolButtonCANCEL = button(QStringLiteral("取消"), &TDLGFormGOODSEDIT::ToolButtonCANCELClick);
    ToolButtonEDIT = button(QStringLiteral("保存并新增"), &TDLGFormGOODSEDIT::ToolButtonEDITClick);
    CheckBox1 = new QCheckBox(QStringLiteral("复制到下一货品"), this);
    bar->addWidget(CheckBox1);
    bar->addStretch();
    outer->addLayout(bar);

    PageControl1 = new QTabWidget(this);
    // A layout constructed with the page as its parent installs itself there, which is why
    // p->layout() can be cast back to QFormLayout.
    auto page = [this](const QString &caption) {
        auto *p = new QWidget(PageControl1);
        new QFormLayout(p);
        PageControl1->addTab(p, caption);
        return static_cast<QFormLayout *>(p->layout());
    };
    auto edit = [this](QFormLayout *form, const QString &label, const char *field) {
        auto *e = new DBEdit(form->parentWidget());
        // The object name is "edit" plus the field name. FormShow() finds the code edit as
        // "editCODE", so the prefix and the field's spelling matter.
        e->setObjectName(QStringLiteral("edit") + QString::fromLatin1(field));
        e->setDataSource(dsGoods);
        e->setDataField(QString::fromLatin1(field));
        form->addRow(label, e);
        return e;
    };
    auto combo = [this](QFormLayout *form, const QString &label, const char *field, DataSet *list,
                        const char *key, const char *shown) {
        auto *c = new DBLookupCombo(form->parentWidget());
        c->setObjectName(QStringLiteral("combo") + QString::fromLatin1(field));
        c->setDataSource(dsGoods, QString::fromLatin1(field));
        c->setLookup(list, QString::fromLatin1(key), QString::fromLatin1(shown));
        // The combo writes only while the row is edited: choosing starts the edit.
        connect(c, &QComboBox::activated, this, guarded([this, c](int index) {
            dsGoods->edit();
            // When activated fires, the box already stands on the chosen entry, and setting the
            // same index again would signal no change. The detour over -1 makes the second call a
            // real change, now that the row is in edit state: for entry 3 the index goes 3, -1, 3.
            c->setCurrentIndex(-1);
            c->setCurrentIndex(index);
        }));
        form->addRow(label, c);
        return c;
    };
    QFormLayout *basic = page(QStringLiteral("基本信息"));
    edit(basic, QStringLiteral("钢材编号"), "CODE");
    edit(basic, QStringLiteral("钢材名称"), "NAME");
    edit(basic, QStringLiteral("钢材规格"), "SPECname");
    combo(basic, QStringLiteral("钢材类别"), "LCODE", DmData->Look_GoodsType, "LCODE", "FullName");
    // Key and shown field are the same here, so the item stores the unit's name itself. The
    // category above stores LCODE and only shows FullName.
    combo(basic, QStringLiteral("数量单位"), "UNIT", DmData->AQryUNIT, "UNITNAME", "UNITNAME");
    edit(basic, QStringLiteral("理算系数(或单重,单位为公斤)"), "RATE");
    combo(basic, QStringLiteral("成本核算方法"), "INF_COSTINGTYPEID", DmData->LOOK_INF_COSTINGTYPE,
          "INF_COSTINGTYPEID", "NAME");
    combo(basic, QStringLiteral("辅助数量单位"), "Unit1", DmData->AQryUNIT, "UNITNAME", "UNITNAME");
    edit(basic, QStringLiteral("比    率"), "Rate1");
    combo(basic, QStringLiteral("默认仓库"), "STOREID", DmData->Look_stock, "STOREID", "StoreNAME");
    edit(basic, QStringLiteral("备    注"), "MEMO");
    combo(basic, QStringLiteral("钢材材质"), "modelNAME", DmData->AQryCaiZhi, "CaiZhiNAME", "CaiZhiNAME");
    combo(basic, QStringLiteral("钢材产地"), "MAKEAREA", DmData->AQryChanDi, "ChanDiNAME", "ChanDiNAME");
    edit(basic, QStringLiteral("长度(米)"), "ChangDuMi");
    edit(basic, QStringLiteral("米    重"), "MiZhong");
    basic->addRow(new QLabel(QStringLiteral("[一米长的物资重量，单位为公斤]")));
    // The notes break where they were written to: a wrapped label in a form
    // row gets the height of one line and loses the rest.
    auto *note1 = new QLabel(QStringLiteral("说明：钢材的重量单位为吨，不需设置；\n理算系数是数量单位与重量单位之间的换算，"
                                            "请输入一个数量单位的公斤数。"));
    note1->setStyleSheet(QStringLiteral("color: red"));
    basic->addRow(note1);
    auto *note2 = new QLabel(QStringLiteral("说明：只有报表需要按产地、材质区分同一种钢材时才在此输入材质和产地，\n"
                                            "否则在单据上输入。"));
    note2->setStyleSheet(QStringLiteral("color: blue"));
    basic->addRow(note2);
    basic->addRow(new QLabel(QStringLiteral("钢材切割专用字段")));
    edit(basic, QStringLiteral("长度"), "QieChangDu");
    edit(basic, QStringLiteral("宽度"), "QieKuanDu");
    edit(basic, QStringLiteral("规格"), "QieSpecName");
    auto *longProduct = new DBCheckBox(QStringLiteral("是否为长材"), basic->parentWidget());
    longProduct->bind(dsGoods, QStringLiteral("ChangCaiFlag"), 1, 0);
    // The press comes before the box toggles, so the row is already in edit state when the new
    // value is to be written.
    connect(longProduct, &QCheckBox::pressed, this, guarded([this] { dsGoods->edit(); }));
    basic->addRow(longProduct);

    QFormLayout *other = page(QStringLiteral("自定义与其它"));
    edit(other, QStringLiteral("最高库存"), "TOPQTY");
    edit(other, QStringLiteral("最低库存"), "DOWNQty");
    edit(other, QStringLiteral("理算系数最小值"), "MINRate");
    edit(other, QStringLiteral("理算系数最大值"), "MAXRate");
    edit(other, QStringLiteral("自定义项目一"), "USERNAME1");
    edit(other, QStringLiteral("自定义项目二"), "USERNAME2");
    edit(other, QStringLiteral("存放货架"), "huojianame");
    other->addRow(new QLabel(QStringLiteral("价格信息")));
    edit(other, QStringLiteral("销售报价(数量)"), "MQTYSPRICE");
    edit(other, QStringLiteral("销售报价(吨)"), "DSPRICE");
    auto *note3 = new QLabel(QStringLiteral("说明：理算系数最小值和最大值用于出库单据的重量超限报警。"));
    note3->setStyleSheet(QStringLiteral("color: red"));
    other->addRow(note3);
    auto *note4 = new QLabel(QStringLiteral("说明：最高库存和最低库存可以是数量也可以是重量，\n库存报警的依据在帐套选项中设置。"));
    note4->setStyleSheet(QStringLiteral("color: blue"));
    other->addRow(note4);
    outer->addWidget(PageControl1, 1);
}

DataSet *TDLGFormGOODSEDIT::goods() const
{
    return DmData->AQryGOODS;
}

void TDLGFormGOODSEDIT::FormShow()
{
    DataSet *ds = goods();
    if (!ds->isActive())
        ds->open();
    // Mode 2 edits the row that is current when the dialog opens, so the opener must place the
    // dataset on it first. Any other mode, or mode 2 on an empty dataset, starts a new row.
    if (m_mode == 2 && !ds->isEmpty())
        ds->edit();
    else
        ds->append();
    // The code edit sits on the first page, so that page is brought to the front before the edit
    // gets the focus.
    PageControl1->setCurrentIndex(0);
    if (QWidget *code = findChild<QWidget *>(QStringLiteral("editCODE")))
        code->setFocus();
}

// Stops at the first broken rule, shows its message and returns false; the row is not changed. The
// stock limits come before the required fields. Equal limits pass: a minimum of 50 with a maximum
// of 50 is accepted, while 60 against 50 is refused.
bool TDLGFormGOODSEDIT::checkRow()
{
    DataSet *ds = goods();
    if (ds->fieldByName(QStringLiteral("DOWNQty"))->asDecimal() > ds->fieldByName(QStringLiteral("TOPQTY"))->asDecimal()) {
        Global->Dialog.ShowWarning(QStringLiteral("最高库存不能小于最低库存"));
        return false;
    }
    const std::pair<const char *, const char *> required[] = {
        {"code", "钢材编码不能为空"}, {"name", "钢材名称不能为空"}, {"lcode", "钢材类别不能为空"}};
    for (const auto &[field, message] : required) {
        if (blank(ds, field)) {
            Global->Dialog.ShowWarning(QString::fromUtf8(message));
            return false;
        }
    }
    return true;
}

// Returns false after showing the error, so callers can keep the dialog on the row. If the post
// succeeded but applying failed, the row is no longer in edit state; pressing 保存 again then skips
// checkRow() and retries the cached changes.
bool TDLGFormGOODSEDIT::save()
{
    DataSet *ds = goods();
    try {
        // The row being typed joins the cached changes only when it is posted, so this must come
        // before applyUpdates().
        if (ds->isEditing())
            ds->post();
        // One transaction covers every cached change, also the rows posted by move(). The commit
        // is reached only if applyUpdates() did not throw.
        TransactionScope tx(*ds->connection());
        ds->applyUpdates();
        tx.commit();
    } catch (const std::exception &e) {
        Global->Dialog.ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    // Reopened after the commit so that the goods lookups read the saved values. This stands
    // outside the try block, so a failure here is not reported as a failed save.
    ReopenLookups({DmData->Look_goods, DmData->LOOK_GOODSDanJu});
    return true;
}

void TDLGFormGOODSEDIT::ToolButtonPOSTClick()
{
    // A row that is not in edit state needs no check: it is either unchanged or passed checkRow()
    // before it was posted.
    if (goods()->isEditing() && !checkRow())
        return;
    if (save())
        accept();
}

void TDLGFormGOODSEDIT::ToolButtonEDITClick()
{
    DataSet *ds = goods();
    const bool copy = CheckBox1->isChecked();
    if (ds->isEditing()) {
        if (!checkRow())
            return;
        if (copy) {
            m_copied.clear();
            // The values are read before save() and append(), because afterwards the current row
            // is the new, empty one.
            for (const char *f : CopiedFields)
                m_copied << ds->fieldValue(QString::fromLatin1(f));
        }
        // A failed save ends here without appending, so the user stays on the item that could not
        // be written.
        if (!save())
            return;
    }
    ds->append();
    // Nothing was saved in this dialog yet: the drawn values stay.
    if (copy && !m_copied.isEmpty()) {
        // m_copied was filled in the order of CopiedFields, so one index serves both: 0 is CODE
        // and 8 is DOWNQty. The code is carried over too and is meant to be edited in the new row.
        for (int i = 0; i < m_copied.size(); ++i)
            ds->setFieldValue(QString::fromLatin1(CopiedFields[i]), m_copied[i]);
    }
}

// Posts a changed row into the cache before stepping; the database gets it only with the next
// save(). A row that fails checkRow() keeps the dialog where it is, so unchecked input is not left
// behind by moving.
void TDLGFormGOODSEDIT::move(bool forward)
{
    DataSet *ds = goods();
    if (ds->isEditing()) {
        if (!checkRow())
            return;
        ds->post();
    }
    forward ? ds->next() : ds->prior();
}

void TDLGFormGOODSEDIT::ToolButtonDataToClick() { move(false); }
void TDLGFormGOODSEDIT::ToolButtonNEWClick() { move(true); }

void TDLGFormGOODSEDIT::ToolButtonCANCELClick()
{
    // Whatever this dialog changed is dropped, also the rows left by moving.
    DataSet *ds = goods();
    // The row still being typed is given up first, then cancelUpdates() drops the rows already
    // posted. It works on the whole shared dataset, so changes pending there before the dialog
    // opened would go as well.
    if (ds->isEditing())
        ds->cancel();
    ds->cancelUpdates();
    // Closes with accept(), so the opener gets the same dialog result as after 保存.
    accept();
}
