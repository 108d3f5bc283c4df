/*
 * Sets up the warehouse dictionary with two flag boxes, LIUHFlag and YuShouFlag, bound to the
 * current row as 1 or 0. On saving, a set flag decides the warehouse name before the base class
 * posts the row.
 */
#include "UFormSTORE.h"

#include "core/UDmData.h"
#include "platform/DataSet.h"

namespace {

DictionarySpec spec()
{
    DictionarySpec s = PlainDictionary(QStringLiteral("仓库资料"), QStringLiteral("STORE"), QStringLiteral("STOREID"),
                                       QStringLiteral("STORENAME"), {&TDmData::Look_stock, &TDmData::Look_Stock_All});
    s.codeLabel = QStringLiteral("仓库编码");
    s.nameLabel = QStringLiteral("仓库名称");
    s.listColumns = {{QStringLiteral("CODE"), QStringLiteral("仓库编码")},
                     {QStringLiteral("STORENAME"), QStringLiteral("仓库名称")},
                     {QStringLiteral("REMARK"), QStringLiteral("备   注")}};
    s.exportColumns = {{QStringLiteral("STOREID"), QStringLiteral("仓库编码")},
                       {QStringLiteral("STORENAME"), QStringLiteral("仓库名称")},
                       {QStringLiteral("REMARK"), QStringLiteral("备注")}};
    s.key = DictionarySpec::Key::FourChars;
    return s;
}

// Compares with 1, the value the boxes write when ticked; another number counts as not ticked.
bool ticked(const DataSet *ds, const char *field)
{
    return ds->fieldByName(QString::fromLatin1(field))->asInteger() == 1;
}

} // namespace

TFormSTORE::TFormSTORE(QWidget *parent)
    : TFormDictionary(spec(), parent),
      CheckBoxLIUH(new DBCheckBox(QStringLiteral("留货仓库"), PanelClient)),
      CheckBoxYuShou(new DBCheckBox(QStringLiteral("预售仓库"), PanelClient))
{
    CheckBoxLIUH->setObjectName(QStringLiteral("CheckBoxLIUH"));
    CheckBoxYuShou->setObjectName(QStringLiteral("CheckBoxYuShou"));
    CheckBoxLIUH->bind(dsSingle, QStringLiteral("LIUHFlag"), 1, 0);
    CheckBoxYuShou->bind(dsSingle, QStringLiteral("YuShouFlag"), 1, 0);
    addRecordRow(CheckBoxLIUH);
    addRecordRow(CheckBoxYuShou);
    dsSingleStateChange();
}

// The name has to be set before the base call, which does the posting. With both flags at 1 the
// name becomes 留货仓库 first and is then overwritten by 预售仓库; with neither, the typed name stays.
void TFormSTORE::ActionPostExecute()
{
    // A flagged warehouse is named after its flag; 预售 wins over 留货.
    if (isEditing()) {
        Field *name = ADOQuery1->fieldByName(QStringLiteral("STORENAME"));
        if (ticked(ADOQuery1, "LIUHFlag"))
            name->setAsString(QStringLiteral("留货仓库"));
        if (ticked(ADOQuery1, "YuShouFlag"))
            name->setAsString(QStringLiteral("预售仓库"));
    }
    TFormDictionary::ActionPostExecute();
}

// The boxes are this class's own, so they follow the editing state here, after the base has
// handled its controls.
void TFormSTORE::dsSingleStateChange()
{
    TFormDictionary::dsSingleStateChange();
    CheckBoxLIUH->setEnabled(isEditing());
    CheckBoxYuShou->setEnabled(isEditing());
}
