#include "Refusals.h"

#include "platform/Exceptions.h"

#include <QSet>

RefusalTable::RefusalTable(QString procedure, QList<Refusal> refusals)
    : m_procedure(std::move(procedure)), m_refusals(std::move(refusals))
{
    QSet<int> codes;
    for (const Refusal &r : m_refusals) {
        if (r.code == 0 || r.text.isEmpty() || codes.contains(r.code))
            throw DatabaseError(QStringLiteral("Refusal %1 of %2 is empty or repeated").arg(r.code).arg(m_procedure));
        codes.insert(r.code);
    }
}

QString RefusalTable::text(int code, const QStringList &args) const
{
    for (const Refusal &r : m_refusals)
        if (r.code == code) {
            QString out = r.text;
            for (const QString &a : args)
                out = out.arg(a);
            return out;
        }
    throw DatabaseError(QStringLiteral("%1 has no refusal %2").arg(m_procedure).arg(code));
}

void RefusalTable::raise(int code, const QStringList &args) const
{
    throw SqlError(text(code, args));
}
