#include "DocumentForms.h"

#include "UFormXSCKBILL.h"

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
};

} // namespace

void registerDocumentForms()
{
    for (const Entry &e : Forms)
        FormRegistry::registerForm(QString::fromLatin1(e.className), e.create);
}

void unregisterDocumentForms()
{
    for (const Entry &e : Forms)
        FormRegistry::unregisterForm(QString::fromLatin1(e.className));
}
