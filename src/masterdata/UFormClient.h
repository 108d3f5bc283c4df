#pragma once

#include "database/BillKinds.h"

#include "UFormClientGongGoods.h"
#include "core/UDmData.h"

#include <QList>
#include <QString>

class QLineEdit;
class QToolButton;

// What tells the client list from the vendor list.
struct PartnerSpec
{
    QString formName;           // object name, as opened by name
    QString caption;
    QString table;              // CLIENT / VENDOR
    QString keyField;           // CLIENTID / VENDORID, filled from the key counter of `table`
    QString codeLabel;
    QString nameLabel;
    QString noun;               // 客户 / 供应商, in the save messages
    bool hasGradeAndCredit;     // 客户等级, 信誉额度, 欠款提醒天数
    QString flagCaption;        // the check box on HeSuanFlag
    // The trade bills that keep HeSuanFlag ticked: those of the other side
    // naming this partner with their partner flag 1, that is the bill took
    // the partner from this table.
    BillKind::Side lockingSide;
    QString openingPage;        // the opening-balance page
    QString openingLabel;
    QString openingColumn;      // its list column
    QList<DataSet *TDmData::*> lookups;     // re-read after save and refresh
    std::function<bool(ListFilter &)> filter;
    QString reportName;
    QString reportDataName;
};

// A partner list: the partners of the area chosen in the area tree, edited
// in place on the left pages; saves and deletes are written at once.
class TFormPartner : public TFormClientGongGoods
{
    Q_OBJECT
public:
    TFormPartner(const PartnerSpec &spec, QWidget *parent = nullptr);

    DataSet *AQryPartner;           // the list
    DataSet *AQryArea;
    DataSet *ADOQueryLEV;
    DataSet *ADOQueryBUMEN;
    QWidget *TabSheet4;             // opening balance
    DBLookupCombo *areaCombo;       // 所属区域
    DBLookupCombo *gradeCombo;      // 客户等级, nullptr without grades
    DBLookupCombo *bumenCombo;      // 跟踪部门
    QLineEdit *wwDBComboDlg3;       // 业务员: the name shown; a click picks
    QToolButton *employButton;      // its button
    DBCheckBox *DBCheckBox1;        // HeSuanFlag
    DBEdit *beginAmountEdit;        // BEGINAMOUNT

    void ActionPostExecute() override;
    void ActionRefreshExecute() override;
    void cxDBTreeListDblClick() override;
    // The employee picker on the salesman field.
    void wwDBComboDlg3Click();

protected:
    void FormShow() override;
    void dsSingleStateChange() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AfterInsert(DataSet &ds);
    void CalcFields(DataSet &ds);
    bool flagLocked() const;
    void reopenLookups();
    void buildPages();
    void buildList();
    void showEmployName();

    PartnerSpec m_partner;
    QList<QWidget *> m_editControls;    // enabled exactly in edit or insert
};

// The clients, under the area tree.
class TFormClient : public TFormPartner
{
    Q_OBJECT
public:
    explicit TFormClient(QWidget *parent = nullptr);
    DataSet *AQryClient() const { return AQryPartner; }
};
