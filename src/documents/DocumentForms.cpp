#include "DocumentForms.h"

#include "UDLGFormXSDDMX.h"
#include "UFormCGDDBILL.h"
#include "UFormStoreDouble.h"
#include "UFormXSCKBILL.h"
#include "UFormXSDDBILL.h"

#include "core/FormRegistry.h"

namespace {

template<typename Form>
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
    {"TFormXSCKBILL", make<TFormXSCKBILL>},
    {"TFormStoreDouble", make<TFormStoreDouble>},
    {"TFormXSDDBILL", make<TFormXSDDBILL>},
    {"TFormCGDDBILL", make<TFormCGDDBILL>},
};

} // namespace

void registerDocumentForms()
{
    for (const Entry &e : Forms)
        FormRegistry::registerForm(QString::fromLatin1(e.className), e.create);
    registerOrderLineDialogs();
}

void unregisterDocumentForms()
{
    for (const Entry &e : Forms)
        FormRegistry::unregisterForm(QString::fromLatin1(e.className));
    unregisterOrderLineDialogs();
}
