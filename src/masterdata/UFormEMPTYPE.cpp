/*
 * Describes the employee type dictionary (table, key, captions and columns) in one DictionarySpec
 * value and passes it to TFormDictionary, the constructor being the form's only code.
 */
#include "UFormEMPTYPE.h"

#include "core/UDmData.h"

namespace {

DictionarySpec spec()
{
    DictionarySpec s = PlainDictionary(QStringLiteral("员工类型"), QStringLiteral("EMPTYPE"), QStringLiteral("EMPTYPEID"),
                                       QStringLiteral("NAME"), {&TDmData::Look_EMPTYPE});
    s.codeLabel = QStringLiteral("类型编码");
    s.nameLabel = QStringLiteral("类型名称");
    s.listColumns = {{QStringLiteral("CODE"), QStringLiteral("类别编码")},
                     {QStringLiteral("NAME"), QStringLiteral("类别名称")},
                     {QStringLiteral("REMARK"), QStringLiteral("备注")}};
    // The export has its own column list, so a column added to listColumns does not reach this one
    // by itself.
    s.exportColumns = {{QStringLiteral("CODE"), QStringLiteral("类别编码")},
                       {QStringLiteral("NAME"), QStringLiteral("类别名称")},
                       {QStringLiteral("REMARK"), QStringLiteral("备注")}};
    return s;
}

} // namespace

TFormEMPTYPE::TFormEMPTYPE(QWidget *parent)
    : TFormDictionary(spec(), parent)
{
}
