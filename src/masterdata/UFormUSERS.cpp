/*
 * Maintains the user list and keeps each user's rows in Security in step with it. A new user's
 * code is fetched before the insert, passed through m_newCode and put into the row by afterInsert.
 * Saving posts the row and then runs the GrantAll procedure for that user; deleting a user also
 * deletes the rights rows, with the code carried over in m_deletedUser.
 */
#include "UFormUSERS.h"
#include "database/SecurityProcedures.h"

#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QLabel>
#include <QToolButton>

namespace {

const QString Administrator = QStringLiteral("0001");

// Trimmed so that a padded code still compares equal to "0001"; a null, closed or empty dataset
// gives an empty string.
QString currentUser(const DataSet *ds)
{
    return ds && ds->isActive() && !ds->isEmpty() ? ds->fieldByName(QStringLiteral("UserID"))->asString().trimmed()
                                                   : QString();
}

} // namespace

TFormUSERS::TFormUSERS(QWidget *parent)
    : TFormSingleTable(parent)
{
    setObjectName(QStringLiteral("FormUSERS"));
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    // The password column stays out of the window's rows.
    ADOQuery1 = new DataSet(connection, QStringLiteral("select UserID, User_Name, Remark, CBPriceQX from USERS "
                                                       "order by USERID"),
                            this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setWriteMode(WriteMode::Immediate);
    ADOQuery1->setUpdateTable(QStringLiteral("Users"), {QStringLiteral("UserID")});
    // Relies on ActionNewExecute having set m_newCode just before. The cost-price right starts at
    // 0, the box's unticked value.
    ADOQuery1->afterInsert = [this](DataSet &ds) {
        ds.fieldByName(QStringLiteral("UserID"))->setAsString(m_newCode);
        ds.fieldByName(QStringLiteral("CBPriceQX"))->setAsInteger(0);
    };
    // The rights rows of a deleted user go with it, so that a later user
    // given the same code does not inherit them.
    ADOQuery1->beforeDelete = [this](DataSet &ds) {
        // Noted now because after the delete the dataset no longer stands on this row.
        m_deletedUser = currentUser(&ds);
    };
    ADOQuery1->afterDelete = [this](DataSet &ds) {
        ds.connection()->execCommand(QStringLiteral("DELETE FROM Security WHERE UserID = ?"), {m_deletedUser});
    };

    INSERTTOSecurity = new StoredProc(connection, SecurityCall::GrantAll.name(), this);
    SecurityCall::GrantAll.prepare(*INSERTTOSecurity);

    setTitle(QStringLiteral("用户资料"));
    fcLabel1->setText(QStringLiteral("用户编码"));
    fcLabel2->setText(QStringLiteral("用户名称"));
    wwDBEdit1->setDataField(QStringLiteral("UserId"));
    wwDBEdit8->setDataField(QStringLiteral("User_name"));
    wwDBEdit2->setDataField(QStringLiteral("Remark"));
    DBCheckBoxCBPriceQX = new DBCheckBox(QStringLiteral("成本价查看权限"), PanelClient);
    DBCheckBoxCBPriceQX->setObjectName(QStringLiteral("DBCheckBoxCBPriceQX"));
    DBCheckBoxCBPriceQX->bind(dsSingle, QStringLiteral("CBPriceQX"), QStringLiteral("1"), QStringLiteral("0"));
    addRecordRow(DBCheckBoxCBPriceQX);
    LabelNote = new QLabel(QStringLiteral("说明：成本价查看权限只对当前库存余额表有效；"), PanelClient);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    addRecordRow(LabelNote);

    // Key and parent are the same field, so no user is placed under another one.
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("UserId"), QStringLiteral("UserId"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("UserId"), QStringLiteral("用户编码")},
                                           {QStringLiteral("User_name"), QStringLiteral("用户名称")}});
    for (QToolButton *b : {ToolButtonPRINT, ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch})
        b->hide();
    setDataSet(ADOQuery1);
}

// The code must be in m_newCode before the base call, since afterInsert reads it during the
// insert. While a row is being edited no new code is fetched.
void TFormUSERS::ActionNewExecute()
{
    DataSet *ds = dataSet();
    if (ds && ds->isActive() && !ds->isEditing()) {
        m_newCode = NextFourDigitCode(QStringLiteral("USERS"), QStringLiteral("USERID"), QString(),
                                      ds->connection());
        // Without a code the row could never be saved.
        if (m_newCode.isEmpty())
            AbortWithWarning(QStringLiteral("不能取得新用户编码！"));
    }
    TFormSingleTable::ActionNewExecute();
}

void TFormUSERS::ActionDeleteExecute()
{
    DataSet *ds = dataSet();
    // Checked before the base call, so the refusal comes before any deletion starts.
    if (ds && !ds->isEditing() && currentUser(ds) == Administrator) {
        Global->Dialog.ShowWarning(QStringLiteral("0001超级用户不能删除"));
        return;
    }
    TFormSingleTable::ActionDeleteExecute();
}

// Posts first: if the base throws, no rights are granted for a row that was not saved. The user is
// then read from the current row, so this holds for changed users as well as new ones.
void TFormUSERS::ActionPostExecute()
{
    TFormSingleTable::ActionPostExecute();
    grantCatalogue(currentUser(dataSet()));
}

// What the procedure reports is not acted on: the user row is saved either way.
void TFormUSERS::grantCatalogue(const QString &userId)
{
    // Empty when the list is closed or has no rows, so there is nobody to grant to.
    if (userId.isEmpty())
        return;
    try {
        SecurityCall::GrantAll.prepare(*INSERTTOSecurity, {userId});
        INSERTTOSecurity->execProc();
    } catch (const std::exception &) {
    }
}

// The base runs first, so the code field ends up disabled whatever state the base gave it.
void TFormUSERS::dsSingleStateChange()
{
    TFormSingleTable::dsSingleStateChange();
    // The code comes from NextFourDigitCode and is never typed.
    wwDBEdit1->setEnabled(false);
}
