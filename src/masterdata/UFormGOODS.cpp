/*
 * Runs the steel item list with its category tree and pictures, plus the small dialog that adds or
 * changes a category. Double-clicking a category rewrites the goods query for that branch. Item
 * changes wait in the goods data set as pending updates until sendPending writes them in one
 * transaction, so it runs before the list is re-read. Category changes go straight to the database
 * as SQL, and the look-up is reopened afterwards to show them. The form and the category dialog
 * share the current row of DmData's Look_GoodsType, so that row must stay put while the dialog is
 * open.
 */
#include "UFormGOODS.h"
#include "database/KeyProcedures.h"

#include "UDLGFormGOODSEDIT.h"
#include "core/FormRegistry.h"
#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_AccessDB.h"
#include "core/b_Global.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Code of the top category: choosing it lists all goods, and the form refuses to edit or delete
// it.
const QString Root = QStringLiteral("00");
const QString GoodsOrder = QStringLiteral(" order by GOODS.name,SPECname,QieChangDu,QieKuanDu,code");

// The function-local static is built on first use, so a presenter can be set whatever the
// initialisation order of other files. It stays empty until SetMasterDialogPresenter fills it.
MasterDialogPresenter &presenter()
{
    static MasterDialogPresenter p;
    return p;
}

// Gives an empty string when the look-up is closed or has no rows, so callers can ask without
// checking the data set first.
QString currentCategory()
{
    DataSet *types = DmData->Look_GoodsType;
    return types->isActive() && !types->isEmpty() ? types->fieldByName(QStringLiteral("LCODE"))->asString().trimmed()
                                                  : QString();
}

// The category dialog calls this after its row change and before the commit, on the same
// connection, so the row and the full names derived from it are committed together.
void rebuildFullNames()
{
    SqlCommand::execute(*DmData->cntRemote, QStringLiteral("EXEC Update_GoodsTypeNew_fullname_ALL "));
}

} // namespace

void SetMasterDialogPresenter(MasterDialogPresenter p)
{
    presenter() = std::move(p);
}

int PresentMasterDialog(QDialog &dialog)
{
    // An empty std::function tests false, so without a replacement the dialog runs its normal
    // modal loop.
    return presenter() ? presenter()(dialog) : dialog.exec();
}

// --- the goods list ---

TFormGOODS::TFormGOODS(QWidget *parent)
    : TFormClientGongGoods(parent)
{
    setObjectName(QStringLiteral("FormGOODS"));
    SetFormCaption(this, QStringLiteral("钢材档案资料"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet5), QStringLiteral("钢材类别"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("图片信息"));
    PageControl1->removeTab(PageControl1->indexOf(TabSheet1));
    PageControl1->insertTab(0, TabSheet5, QStringLiteral("钢材类别"));
    ToolButtonCANCEL->hide();
    ToolButtonPOST->hide();
    ToolButton6->show();

    auto *pictureLayout = new QVBoxLayout;
    DBImage1 = new QLabel(TabSheet2);
    DBImage1->setFixedSize(280, 280);
    DBImage1->setFrameShape(QFrame::Box);
    pictureLayout->addWidget(DBImage1);
    pictureLayout->addWidget(new QLabel(QStringLiteral("标准尺寸：280*280"), TabSheet2));
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("导入"), TabSheet2);
    Button2 = new QPushButton(QStringLiteral("删除"), TabSheet2);
    Button3 = new QPushButton(QStringLiteral("导出"), TabSheet2);
    for (QPushButton *b : {Button1, Button2, Button3})
        buttons->addWidget(b);
    pictureLayout->addLayout(buttons);
    // The cast is unchecked: TabSheet2 must already have a QFormLayout from the base class.
    static_cast<QFormLayout *>(TabSheet2->layout())->addRow(pictureLayout);
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { runGuarded([this] { Button3Click(); }); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { runGuarded([this] { ToolButton2Click(); }); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { runGuarded([this] { ToolButton3Click(); }); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { runGuarded([this] { ToolButton4Click(); }); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { runGuarded([this] { ToolButton6Click(); }); });

    DataSet *goods = DmData->AQryGOODS;
    dsSingle->setDataSet(goods);
    DSTREE->setDataSet(DmData->Look_GoodsType);
    // DBImage1 is a plain label with no data binding, so the picture is redrawn by hand whenever
    // the data source reports a change.
    connect(dsSingle, &DataSource::dataChanged, this, [this] { showPicture(); });
    cxDBTreeList->setDataSet(DmData->Look_GoodsType);
    // LCODE identifies a node and PREVNO holds the code of its parent; the tree is built from this
    // pair.
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("LCODE"), QStringLiteral("PREVNO"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("LCodeName"), QStringLiteral("钢材类别")}});
    cxDBTreeList2013->setDataSet(goods);
    cxDBTreeList2013->treeModel()->setKeyFields(QStringLiteral("GOODSID"), QStringLiteral("GOODSID"));
    auto col = [](const char *field, const char *caption) {
        return DBTreeModel::Column{QString::fromLatin1(field), QString::fromUtf8(caption)};
    };
    cxDBTreeList2013->treeModel()->setColumns(
        {col("CODE", "钢材编号"), col("NAME", "钢材名称"), col("SPECNAME", "钢材规格"), col("ChangDuMi", "长度(米)"),
         col("MiZhong", "米重(公斤)"), col("RATE", "理算系数"), col("UNIT", "数量单位"), col("modelNAME", "材质"),
         col("MAKEAREA", "产地"), col("TOPQTY", "最高库存"), col("DOWNQTY", "最低库存"), col("LCODE", "类别编码"),
         col("LName", "钢材类别"), col("MEMO", "备注"), col("huojianame", "货架号"), col("USERNAME1", "自定义项目一"),
         col("USERNAME2", "自定义项目二"), col("MAXRate", "最大理算系数"), col("MINRate", "最小理算系数"),
         col("UNIT1", "辅助数量单位"), col("Rate1", "比率"), col("INF_COSTINGTYPENAME", "成本核算方式"),
         col("QieSpecName", "规格"), {QStringLiteral("ChangCaiFlag"), QStringLiteral("长材标志"), true}, col("QieChangDu", "长度"),
         col("QieKuanDu", "宽度")});
    // The name must match the one in ToolButton6Click, which opens the column setup and then loads
    // the columns again under it.
    LoadTreeListColumns(cxDBTreeList2013, QStringLiteral("FormGOODS"));
    setListSpec({QStringLiteral("Goods"), QStringLiteral("钢材档案资料"), QStringLiteral("FormGOODS"),
                 QStringLiteral("配件表"), GoodsFilterWhere, {}});
}

void TFormGOODS::FormShow()
{
    TFormClientGongGoods::FormShow();
    PageControl1->setCurrentWidget(TabSheet5);
    cxDBTreeList->expandAll();
    // Called directly so that the picture tab gets its visibility on opening, without waiting for
    // a state change.
    dsSingleStateChange();
}

void TFormGOODS::dsSingleStateChange()
{
    TFormClientGongGoods::dsSingleStateChange();
    DataSet *ds = listDataSet();
    // Pictures are handled only while browsing, because storePicture does its own edit and post.
    // Without a list data set the tab is hidden too.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), ds && ds->state() == DataSetState::Browse);
}

// Lists the goods of the double-clicked category. Pending updates are sent first because closing
// the query would drop them; if sending fails, the old list stays open.
void TFormGOODS::cxDBTreeListDblClick()
{
    DataSet *goods = listDataSet();
    const QString code = currentCategory();
    if (code.isEmpty() || !sendPending())
        return;
    goods->disableControls();
    runGuarded([&] {
        goods->close();
        if (code == Root) {
            goods->setSql(QStringLiteral("SELECT GOODS.* FROM GOODS") + GoodsOrder);
        } else {
            // The category and everything under it share its code as prefix.
            goods->setSql(QStringLiteral("SELECT GOODS.* FROM GOODS WHERE GOODS.Lcode LIKE :LCODE ESCAPE '!'") + GoodsOrder);
            // LikePattern must escape with the same character as the ESCAPE clause above. Code
            // 01.02 then finds goods filed under 01.02 itself as well as under 01.02.03.
            goods->setParam(QStringLiteral("LCODE"), LikePattern(code, LikeMatch::Prefix));
        }
        goods->open();
    });
    goods->enableControls();
}

// Returns true when there is nothing to send or everything was committed. On failure it shows the
// error and returns false without discarding the updates: the caller decides whether to stop or to
// cancel them.
bool TFormGOODS::sendPending()
{
    DataSet *goods = listDataSet();
    if (!goods || !goods->isActive() || !goods->hasPendingUpdates())
        return true;
    try {
        TransactionScope tx(*goods->connection());
        goods->applyUpdates();
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        Global->Dialog.ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFormGOODS::canCloseWithoutLoss()
{
    return sendPending();
}

void TFormGOODS::ActionNewExecute()
{
    if (browsingList(QStringLiteral("新增")))
        ShowGoodsEdit(1);
}

// An empty list returns silently, before browsingList is asked. Mode 2 means edit, mode 1 in
// ActionNewExecute means insert.
void TFormGOODS::ActionEditExecute()
{
    DataSet *ds = listDataSet();
    if (ds && ds->isActive() && ds->isEmpty())
        return;
    if (browsingList(QStringLiteral("修改")))
        ShowGoodsEdit(2);
}

// The order matters: the row is locked before the in-use check, and the delete follows under the
// same transaction if one was opened, so the answer of the check still holds when the row goes.
// The early returns leave that transaction uncommitted.
void TFormGOODS::ActionDeleteExecute()
{
    DataSet *ds = browsingList(QStringLiteral("删除"));
    if (!ds || ds->isEmpty())
        return;
    if (!Global->Dialog.AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?"), ApplicationTitle()))
        return;
    std::optional<TransactionScope> together;
    LockMasterRowForDelete(ds, together);
    if (RefuseDeleteInUse(ds))
        return;
    ds->deleteRecord();
    if (!sendPending()) {
        // The record is already gone from the cached list here; cancelling the updates brings it
        // back after the failed send.
        ds->cancelUpdates();
        return;
    }
    // Set only if LockMasterRowForDelete opened a transaction; otherwise the commit inside
    // sendPending was the final one.
    if (together)
        together->commit();
}

// The send comes first because refreshing re-reads the goods; a failed send leaves the list as it
// is.
void TFormGOODS::ActionRefreshExecute()
{
    if (!sendPending())
        return;
    TFormClientGongGoods::ActionRefreshExecute();
    ReopenLookups({DmData->LOOK_GOODSDanJu});
}

// The dialog takes its starting values from the current category, so the tree is disabled to keep
// the user from moving to another row. The look-up is reopened even after a cancel, since the
// dialog writes by SQL and the data set does not see the change itself.
void TFormGOODS::editCategory(int mode)
{
    cxDBTreeList->setEnabled(false);
    ShowGoodsTypeEdit(mode);
    runGuarded([] {
        DmData->Look_GoodsType->close();
        DmData->Look_GoodsType->open();
    });
    cxDBTreeList->setEnabled(true);
}

void TFormGOODS::ToolButton2Click()
{
    editCategory(1);
}

void TFormGOODS::ToolButton3Click()
{
    const QString code = currentCategory();
    if (code == Root) {
        Global->Dialog.ShowWarning(code + QStringLiteral("为顶级类别,不能修改!"));
        return;
    }
    editCategory(2);
}

// Sub-categories are checked before the top code, so 00 with children gets the warning about
// existing details; the top-level warning appears only when it has none.
void TFormGOODS::ToolButton4Click()
{
    DataSet *types = DmData->Look_GoodsType;
    const QString code = currentCategory();
    if (code.isEmpty())
        return;
    if (DmData->cntRemote->scalar(QStringLiteral("SELECT COUNT(*) FROM GoodsTypeNew WHERE PrevNO = ?"), {code}).toInt() > 0) {
        Global->Dialog.ShowWarning(code + QStringLiteral("存在明细,不能删除!"));
        return;
    }
    if (code == Root) {
        Global->Dialog.ShowWarning(code + QStringLiteral("为顶级类别,不能删除!"));
        return;
    }
    if (!Global->Dialog.AskYesNo(QStringLiteral("是否删除 ") + code + QStringLiteral("?"), ApplicationTitle()))
        return;
    DmData->cntRemote->execCommand(QStringLiteral("DELETE FROM GoodsTypeNew WHERE LCODE = ?"), {code});
    types->close();
    types->open();
}

void TFormGOODS::ToolButton6Click()
{
    ShowTreeColumnSetup(QStringLiteral("FormGOODS"));
    LoadTreeListColumns(cxDBTreeList2013, QStringLiteral("FormGOODS"));
}

// Starts from a null pixmap, so a closed or empty list, or bytes that cannot be decoded, clear the
// label instead of leaving the previous item's picture.
void TFormGOODS::showPicture()
{
    DataSet *ds = listDataSet();
    QPixmap picture;
    if (ds && ds->isActive() && !ds->isEmpty())
        picture.loadFromData(ds->fieldByName(QStringLiteral("GOODSIMAGE"))->value().toByteArray());
    DBImage1->setPixmap(picture);
}

// Writes the picture through the same pending updates as other item changes. Empty bytes are
// stored as null. If the send fails, cancelUpdates drops all pending changes of the list, not just
// the picture, and the label is then redrawn from what the data set holds.
void TFormGOODS::storePicture(const QByteArray &bytes)
{
    DataSet *ds = listDataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    if (!ds->isEditing())
        ds->edit();
    ds->fieldByName(QStringLiteral("GOODSIMAGE"))->setValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
    ds->post();
    if (!sendPending())
        ds->cancelUpdates();
    showPicture();
}

void TFormGOODS::Button1Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        return;
    // The file's bytes are stored unchanged, in whatever format they have; decoding happens only
    // in showPicture.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        storePicture(file.readAll());
}

void TFormGOODS::Button2Click()
{
    if (Global->Dialog.AskYesNo(QStringLiteral("确定要删除图象？"), ApplicationTitle()))
        storePicture({});
}

void TFormGOODS::Button3Click()
{
    SaveFileRequest request;
    request.filter = QStringLiteral("[*.bmp]|*.bmp");
    request.defaultSuffix = QStringLiteral("bmp");
    const QString path = DialogService::instance().saveFileName(request);
    // Saves the decoded pixmap from the label, not the stored bytes, so an imported JPEG is
    // exported as BMP. Nothing is written when no picture is shown.
    if (!path.isEmpty() && DBImage1->pixmap().isNull() == false)
        DBImage1->pixmap().save(path, "BMP");
}

// --- the category dialog ---

TDLGFormGOODSTYPEEDIT::TDLGFormGOODSTYPEEDIT(int mode, QWidget *parent)
    : QDialog(parent), m_mode(mode)
{
    setWindowTitle(mode == 1 ? QStringLiteral("货品类别--新增") : QStringLiteral("货品类别--修改"));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto *form = new QFormLayout(this);
    codeEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("类别编码 *:"), codeEdit);
    form->addRow(QStringLiteral("类别名称 *:"), nameEdit);
    auto *buttons = new QHBoxLayout;
    Button3 = new QPushButton(mode == 1 ? QStringLiteral("新增") : QStringLiteral("确定"), this);
    Button4 = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    form->addRow(buttons);
    connect(Button3, &QPushButton::clicked, this, [this] { runGuarded([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { runGuarded([this] { Button4Click(); }); });

    // Remembered once at construction: it tells later whether the code was changed and finds the
    // row to update, whatever the user types.
    m_oldCode = currentCategory();
    if (mode == 1) {
        // A new category starts with its parent's code and a dot: 01 gives "01.". Under the top
        // category the field starts empty, as first-level codes do not carry the 00.
        codeEdit->setText(m_oldCode == Root || m_oldCode.isEmpty() ? QString() : m_oldCode + QLatin1Char('.'));
    } else {
        codeEdit->setText(m_oldCode);
        nameEdit->setText(DmData->Look_GoodsType->fieldByName(QStringLiteral("NAME"))->asString());
    }
}

bool TDLGFormGOODSTYPEEDIT::codeChangeAllowed(const QString &oldCode)
{
    // Sub-categories and items keep the old code: a new one would orphan them.
    SqlConnection &conn = *DmData->cntRemote;
    // Both counts match the exact code. Deeper levels need no query of their own, because they
    // hang below a direct sub-category that the first count finds.
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GoodsTypeNew WHERE PrevNO = ?"), {oldCode}).toInt() == 0
           && conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE LCODE = ?"), {oldCode}).toInt() == 0;
}

// Validates and writes the category. The dialog is accepted only after a commit; a warning or an
// error leaves it open with the input intact.
void TDLGFormGOODSTYPEEDIT::Button3Click()
{
    SqlConnection &conn = *DmData->cntRemote;
    const QString code = codeEdit->text().trimmed();
    const QString name = nameEdit->text();
    try {
        // With the code unchanged the parent stays the same too, so only the name is written and
        // both the parent search and the check for dependants are skipped.
        if (m_mode == 2 && code == m_oldCode) {
            TransactionScope tx(conn);
            conn.execCommand(QStringLiteral("UPDATE GoodsTypeNew SET NAME = ? WHERE LCODE = ?"), {name, code});
            rebuildFullNames();
            tx.commit();
            accept();
            return;
        }
        if (m_mode == 2 && !codeChangeAllowed(m_oldCode)) {
            Global->Dialog.ShowWarning(QStringLiteral("该类别存在下级类别或钢材,不能修改类别编码!"));
            return;
        }
        QString parent;
        int found = 0;
        try {
            // The database derives the parent from the new code. A missing flag counts as 0, and a
            // failed call is treated the same way, so both end in the message that the parent does
            // not exist.
            const KeyCall::ParentOut answer = KeyCall::CategoryParent.call(*DmData->cntRemote, {code});
            parent = answer.parent;
            found = answer.flag.value_or(0);
        } catch (const std::exception &) {
            found = 0;
        }
        // An empty code is refused here even if the procedure reported a parent.
        if (found == 0 || code.isEmpty()) {
            Global->Dialog.ShowMsgBox(QStringLiteral("上级类别不存在！"), 3);
            return;
        }
        // Opened only after all checks have passed, so no transaction is held while a message box
        // waits. The update searches by m_oldCode because LCODE itself is being replaced.
        TransactionScope tx(conn);
        if (m_mode == 1)
            conn.execCommand(QStringLiteral("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno) VALUES (?, ?, ?)"),
                             {code, name, parent});
        else
            conn.execCommand(QStringLiteral("UPDATE GoodsTypeNew SET LCODE = ?, NAME = ?, Prevno = ? WHERE LCODE = ?"),
                             {code, name, parent, m_oldCode});
        rebuildFullNames();
        tx.commit();
        accept();
    } catch (const std::exception &e) {
        Global->Dialog.ShowError(QString::fromUtf8(e.what()));
    }
}

void TDLGFormGOODSTYPEEDIT::Button4Click()
{
    reject();
}

void registerGoodsCommands()
{
    // The first argument is the mode. A missing one gives 0, since value() returns an empty string
    // for an index out of range.
    FormRegistry::registerCommand(QStringLiteral("ShowGoodsEdit"), [](const QStringList &args) {
        TDLGFormGOODSEDIT dialog(args.value(0).toInt());
        // Called explicitly before presenting, so the dialog is prepared even when a replaced
        // presenter never shows it.
        dialog.FormShow();
        PresentMasterDialog(dialog);
    });
    // This dialog fills its fields in the constructor and needs no FormShow. Its result is
    // ignored; editCategory re-reads the look-up either way.
    FormRegistry::registerCommand(QStringLiteral("ShowGoodsTypeEdit"), [](const QStringList &args) {
        TDLGFormGOODSTYPEEDIT dialog(args.value(0).toInt());
        PresentMasterDialog(dialog);
    });
}
