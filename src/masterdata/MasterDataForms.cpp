#include "MasterDataForms.h"

#include "UDlgFrmPickList.h"
#include "UFormAREA.h"
#include "UFormBANK.h"
#include "UFormBUMEN.h"
#include "UFormCHUKUTYPE.h"
#include "UFormCaiZhi.h"
#include "UFormClient.h"
#include "UFormChanDi.h"
#include "UFormEMPLOY.h"
#include "UFormEMPTYPE.h"
#include "UFormGOODS.h"
#include "UFormGoodsType.h"
#include "UFormINTYPE.h"
#include "UFormOUTTYPE.h"
#include "UFormPAYTYPE.h"
#include "UFormRUKUTYPE.h"
#include "UFormSTORE.h"
#include "UFormUNIT.h"
#include "UFormUSERS.h"
#include "UFormUSERSSecurity.h"
#include "UFormVENDOR.h"
#include "UFormYunShuDW.h"
#include "UFORMSETFunctionM.h"
#include "core/FormRegistry.h"

namespace {

template <typename Form>
QWidget *make()
{
    return new Form;
}

struct Entry
{
    const char *className;
    QWidget *(*create)();
};

constexpr Entry Forms[] = {
    {"TFormEMPTYPE", make<TFormEMPTYPE>},
    {"TFormSTORE", make<TFormSTORE>},
    {"TFormBUMEN", make<TFormBUMEN>},
    {"TFormYunShuDW", make<TFormYunShuDW>},
    {"TFormUNIT", make<TFormUNIT>},
    {"TFormChanDi", make<TFormChanDi>},
    {"TFormCaiZhi", make<TFormCaiZhi>},
    {"TFormRUKUTYPE", make<TFormRUKUTYPE>},
    {"TFormCHUKUTYPE", make<TFormCHUKUTYPE>},
    {"TFormPAYTYPE", make<TFormPAYTYPE>},
    {"TFormBANK", make<TFormBANK>},
    {"TFormGoodsType", make<TFormGoodsType>},
    {"TFormAREA", make<TFormAREA>},
    {"TFormINTYPE", make<TFormINTYPE>},
    {"TFormOUTTYPE", make<TFormOUTTYPE>},
    {"TFormUSERS", make<TFormUSERS>},
    {"TFormUSERSSecurity", make<TFormUSERSSecurity>},
    {"TFormGOODS", make<TFormGOODS>},
    {"TFormClient", make<TFormClient>},
    {"TFormVENDOR", make<TFormVENDOR>},
    {"TFormEMPLOY", make<TFormEMPLOY>},
};

} // namespace

void registerMasterDataForms()
{
    for (const Entry &e : Forms)
        FormRegistry::registerForm(QString::fromLatin1(e.className), e.create);
    registerPickDialogs();
    registerFunctionCodesCommand();
    registerGoodsCommands();
}

void unregisterMasterDataForms()
{
    for (const Entry &e : Forms)
        FormRegistry::unregisterForm(QString::fromLatin1(e.className));
    FormRegistry::unregisterCommand(QStringLiteral("ShowFunctionCodes"));
}
