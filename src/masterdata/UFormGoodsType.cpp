/*
 * Maintains a tree of categories with four-digit codes, for whichever table the specification
 * names. New draws a free code before the insert, and the afterInsert handler writes it into the
 * row; Save checks the chosen parent before the base class posts. The parent choices come from a
 * second query on the same table, re-read when the window is shown, after each post and after a
 * rebuild. Derived windows differ by the specification they pass to the protected constructor.
 */
#include "UFormGoodsType.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/TreeProcedures.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

// The null lookup means that Save and Refresh have no shared list to re-read for the steel
// categories.
FlatTreeFormSpec goodsTypeSpec()
{
    return {GoodsTypeTree(),
            QStringLiteral("钢材类别"),
            QStringLiteral("钢材类别编码"),
            QStringLiteral("钢材类别名称"),
            QStringLiteral("上级钢材类别"),
            QStringLiteral("类别编码"),
            nullptr};
}

} // namespace

TFormGoodsType::TFormGoodsType(QWidget *parent)
    : TFormGoodsType(goodsTypeSpec(), parent)
{
}

// The queries and widgets use the parameter spec, because m_spec is declared after them and so is
// still unset while they are being built.
TFormGoodsType::TFormGoodsType(const FlatTreeFormSpec &spec, QWidget *parent)
    : TFormSingleTable(parent),
      AQryGoodsType(new DataSet(DmData ? DmData->cntRemote : nullptr,
                                QStringLiteral("select * from %1 order by LCODE").arg(spec.tree.table), this)),
      ADOTable1(new DataSet(DmData ? DmData->cntRemote : nullptr,
                            QStringLiteral("select LCODE, NAME from %1 order by LCODE").arg(spec.tree.table), this)),
      wwDBLookupCombo1(new DBLookupCombo(PanelClient)),
      ButtonMakeTree(new QPushButton(QStringLiteral("树型结构维护"), Panel2)),
      m_spec(spec)
{
    AQryGoodsType->setObjectName(QStringLiteral("AQryGoodsType"));
    AQryGoodsType->setUpdateTable(spec.tree.table, {QStringLiteral("LCODE")});
    // A new node starts at the top of the tree with the code ActionNewExecute has put in
    // m_nextCode, so that has to be set before the insert.
    AQryGoodsType->afterInsert = [this](DataSet &ds) {
        ds.fieldByName(QStringLiteral("LCODE"))->setAsString(m_nextCode);
        ds.fieldByName(QStringLiteral("Prevno"))->setAsString(QString::fromLatin1(FlatTreeTop));
    };
    AQryGoodsType->afterPost = [this](DataSet &) { reopenParents(); };
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));

    setTitle(spec.title);
    fcLabel1->setText(spec.codeLabel);
    fcLabel2->setText(spec.nameLabel);
    wwDBEdit1->setDataField(QStringLiteral("LCODE"));
    wwDBEdit8->setDataField(QStringLiteral("NAME"));
    // The node tables have no remark and no flags.
    fcLabel3->hide();
    wwDBEdit2->hide();
    flag_modify->unbind();
    flag_active->unbind();

    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setDataSource(dsSingle, QStringLiteral("Prevno"));
    wwDBLookupCombo1->setLookup(ADOTable1, QStringLiteral("LCODE"), QStringLiteral("NAME"));
    // Offers the same top value that a new row gets as Prevno, so a node can be moved back to the
    // root.
    wwDBLookupCombo1->setExtraEntry(QString(), QString::fromLatin1(FlatTreeTop));
    addRecordRow(new QLabel(spec.parentLabel, PanelClient), wwDBLookupCombo1);

    ButtonMakeTree->setObjectName(QStringLiteral("ButtonMakeTree"));
    Panel2->layout()->addWidget(ButtonMakeTree);
    connect(ButtonMakeTree, &QPushButton::clicked, this, [this] { runGuarded([this] { ButtonMakeTreeClick(); }); });

    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("LCODE"), QStringLiteral("Prevno"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("LCODE"), spec.codeCaption},
                                           {QStringLiteral("NAME"), spec.nameLabel}});
    ExportColumns = {{QStringLiteral("LCODE"), QStringLiteral("类别编码")},
                     {QStringLiteral("NAME"), QStringLiteral("类别名称")}};
    setDataSet(AQryGoodsType);
    // A virtual call in a constructor runs this class's own version, which sets the enabled state
    // of the fields before the window is first shown.
    dsSingleStateChange();
}

void TFormGoodsType::FormShow()
{
    TFormSingleTable::FormShow();
    reopenParents();
}

// ADOTable1 is a separate query, so a saved or renamed node shows among the parents only after it
// is run again and the combo reloaded.
void TFormGoodsType::reopenParents()
{
    runGuarded([this] {
        ADOTable1->close();
        ADOTable1->open();
    });
    wwDBLookupCombo1->reload();
}

// The lookup is a pointer to a member of TDmData, so each window can name its list without holding
// the data set itself.
void TFormGoodsType::reopenLookup()
{
    if (DmData && m_spec.lookup)
        ReopenLookups({DmData->*m_spec.lookup});
}

void TFormGoodsType::dsSingleStateChange()
{
    // The base class goes first, so that the two settings below have the last word. The code field
    // stays disabled even while editing, as codes are assigned and not typed.
    TFormSingleTable::dsSingleStateChange();
    wwDBLookupCombo1->setEnabled(isEditing());
    wwDBEdit1->setEnabled(false);
}

void TFormGoodsType::ActionNewExecute()
{
    DataSet *ds = dataSet();
    // A code is drawn only when a new row can be started; otherwise the base class handles the
    // command without one.
    if (ds->isActive() && !ds->isEditing()) {
        m_nextCode = NextFourDigitCode(*DmData->cntRemote, m_spec.tree.table, QStringLiteral("LCODE"));
        if (m_nextCode.isEmpty()) {
            Global->Dialog.ShowWarning(QStringLiteral("编码已用完（0001-9999），不能再增加新的类别！"));
            return;
        }
    }
    TFormSingleTable::ActionNewExecute();
}

void TFormGoodsType::ActionPostExecute()
{
    DataSet *ds = dataSet();
    if (isEditing()) {
        const QString code = ds->fieldByName(QStringLiteral("LCODE"))->asString().trimmed();
        const QString parent = ds->fieldByName(QStringLiteral("Prevno"))->asString().trimmed();
        // Refuses a parent that would close a loop, such as placing 0001 under its own child 0002.
        // Returning here leaves the row in editing, so another parent can be chosen.
        if (!FlatTreeParentAllowed(*DmData->cntRemote, m_spec.tree, code, parent)) {
            Global->Dialog.ShowWarning(QStringLiteral("上级类别不能是本类别或其下级类别，请重新选择！"));
            return;
        }
    }
    TFormSingleTable::ActionPostExecute();
    reopenLookup();
}

void TFormGoodsType::ActionRefreshExecute()
{
    TFormSingleTable::ActionRefreshExecute();
    reopenLookup();
}

void TFormGoodsType::ButtonMakeTreeClick()
{
    // The rebuild works on the stored tree, so it does not start over an unsaved row.
    if (isEditing())
        return;
    const bool rebuilt = RebuildFlatTree(m_spec.tree, dataSet(), *DBOperation1);
    // The parents are re-read whether or not the rebuild succeeded; only the message depends on
    // the result.
    reopenParents();
    if (rebuilt)
        Global->Dialog.ShowInformation(QStringLiteral("树型结构维护成功"));
}
