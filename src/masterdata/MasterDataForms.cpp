#include "MasterDataForms.h"

#include "UDLGFormGOODSDR.h"
#include "UDLGFormGOODSPRICE.h"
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
#include "UFormGoodsPrice.h"
#include "UFormGoodsPriceBATCH.h"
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
#include "core/Pickers.h"

namespace {

const QList<FormRegistry::FormEntry> &forms()
{
    static const QList<FormRegistry::FormEntry> list = {
        FormRegistry::entry<TFormEMPTYPE>("TFormEMPTYPE"),
        FormRegistry::entry<TFormSTORE>("TFormSTORE"),
        FormRegistry::entry<TFormGoodsPrice>("TFormGoodsPrice"),
        FormRegistry::entry<TFormGoodsPriceBATCH>("TFormGoodsPriceBATCH"),
        FormRegistry::entry<TFormBUMEN>("TFormBUMEN"),
        FormRegistry::entry<TFormYunShuDW>("TFormYunShuDW"),
        FormRegistry::entry<TFormUNIT>("TFormUNIT"),
        FormRegistry::entry<TFormChanDi>("TFormChanDi"),
        FormRegistry::entry<TFormCaiZhi>("TFormCaiZhi"),
        FormRegistry::entry<TFormRUKUTYPE>("TFormRUKUTYPE"),
        FormRegistry::entry<TFormCHUKUTYPE>("TFormCHUKUTYPE"),
        FormRegistry::entry<TFormPAYTYPE>("TFormPAYTYPE"),
        FormRegistry::entry<TFormBANK>("TFormBANK"),
        FormRegistry::entry<TFormGoodsType>("TFormGoodsType"),
        FormRegistry::entry<TFormAREA>("TFormAREA"),
        FormRegistry::entry<TFormINTYPE>("TFormINTYPE"),
        FormRegistry::entry<TFormOUTTYPE>("TFormOUTTYPE"),
        FormRegistry::entry<TFormUSERS>("TFormUSERS"),
        FormRegistry::entry<TFormUSERSSecurity>("TFormUSERSSecurity"),
        FormRegistry::entry<TFormGOODS>("TFormGOODS"),
        FormRegistry::entry<TFormClient>("TFormClient"),
        FormRegistry::entry<TFormVENDOR>("TFormVENDOR"),
        FormRegistry::entry<TFormEMPLOY>("TFormEMPLOY"),
    };
    return list;
}

} // namespace

void registerMasterDataForms()
{
    FormRegistry::registerForms(forms());
    registerPickDialogs();
    registerFunctionCodesCommand();
    registerGoodsCommands();
    registerGoodsStoreChooser();
    registerGoodsPriceInfo();
}

void unregisterMasterDataForms()
{
    FormRegistry::unregisterForms(forms());
    FormRegistry::unregisterCommand(QStringLiteral("ShowFunctionCodes"));
    FormRegistry::unregisterCommand(QStringLiteral("ShowGoodsPriceInfo"));
    PickDialogs::unregisterDialog(QStringLiteral("TDLGFormGOODSDR"));
}
