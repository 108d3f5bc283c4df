/*
 * Fills the application's registries with the dictionary windows, the pick dialogs and some
 * commands, and takes entries out again on the way down. A single list of form entries feeds both
 * directions, while commands and dialogs are added by helper functions and removed by name.
 */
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

// Registration and removal both read this list, so they cannot name different sets of windows. A
// new dictionary window needs its entry here and its header included above.
const QList<FormRegistry::FormEntry> &forms()
{
    // The static is built on the first call and kept until the program ends, so the reference
    // handed out stays valid and both callers see the same entries.
    static const QList<FormRegistry::FormEntry> list = {
        FormRegistry::entry<TFormEMPTYPE>(),
        FormRegistry::entry<TFormSTORE>(),
        FormRegistry::entry<TFormGoodsPrice>(),
        FormRegistry::entry<TFormGoodsPriceBATCH>(),
        FormRegistry::entry<TFormBUMEN>(),
        FormRegistry::entry<TFormYunShuDW>(),
        FormRegistry::entry<TFormUNIT>(),
        FormRegistry::entry<TFormChanDi>(),
        FormRegistry::entry<TFormCaiZhi>(),
        FormRegistry::entry<TFormRUKUTYPE>(),
        FormRegistry::entry<TFormCHUKUTYPE>(),
        FormRegistry::entry<TFormPAYTYPE>(),
        FormRegistry::entry<TFormBANK>(),
        FormRegistry::entry<TFormGoodsType>(),
        FormRegistry::entry<TFormAREA>(),
        FormRegistry::entry<TFormINTYPE>(),
        FormRegistry::entry<TFormOUTTYPE>(),
        FormRegistry::entry<TFormUSERS>(),
        FormRegistry::entry<TFormUSERSSecurity>(),
        FormRegistry::entry<TFormGOODS>(),
        FormRegistry::entry<TFormClient>(),
        FormRegistry::entry<TFormVENDOR>(),
        FormRegistry::entry<TFormEMPLOY>(),
    };
    return list;
}

} // namespace

void registerMasterDataForms()
{
    // The windows go in as one batch; each helper after it makes its own entries, such as the
    // chooser dialog that registerGoodsStoreChooser() adds to PickDialogs.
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
    // Commands and dialogs are removed by plain strings, which the compiler cannot check: a name
    // changed where it is registered must be changed here as well.
    FormRegistry::unregisterCommand(QStringLiteral("ShowFunctionCodes"));
    FormRegistry::unregisterCommand(QStringLiteral("ShowGoodsPriceInfo"));
    PickDialogs::unregisterDialog(QStringLiteral("TDLGFormGOODSDR"));
}
