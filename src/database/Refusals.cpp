/*
 * Checks a procedure's refusals once, when the table is built, then turns a code and its arguments
 * into the finished text, which raise() throws as an SqlError.
 */
#include "Refusals.h"

#include "platform/Exceptions.h"

#include <QSet>

RefusalTable::RefusalTable(QString procedure, QList<Refusal> refusals)
    : m_procedure(std::move(procedure)), m_refusals(std::move(refusals))
{
    QSet<int> codes;
    for (const Refusal &r : m_refusals) {
        // 0 is what a Refusal's code holds until one is set, so it cannot stand for a reason.
        if (r.code == 0 || r.text.isEmpty() || codes.contains(r.code))
            throw DatabaseError(QStringLiteral("Refusal %1 of %2 is empty or repeated").arg(r.code).arg(m_procedure));
        codes.insert(r.code);
    }
}

QString RefusalTable::text(int code, const QStringList &args) const
{
    for (const Refusal &r : m_refusals)
        if (r.code == code) {
            // One pass: an argument is never read again for markers (a
            // code or a name may hold a "%1").
            QString out;
            for (qsizetype i = 0; i < r.text.size(); ++i) {
                const QChar c = r.text[i];
                const int n = i + 1 < r.text.size() ? r.text[i + 1].digitValue() : -1;
                // A marker is one digit: with the single argument "x", "%12" gives "x2", while
                // "%2" or a final "%" stays as written.
                if (c == QLatin1Char('%') && n >= 1 && n <= args.size()) {
                    out += args[n - 1];
                    ++i;
                } else {
                    out += c;
                }
            }
            return out;
        }
    throw DatabaseError(QStringLiteral("%1 has no refusal %2").arg(m_procedure).arg(code));
}

// For an unknown code the DatabaseError of text() leaves here instead of an SqlError.
void RefusalTable::raise(int code, const QStringList &args) const
{
    throw SqlError(text(code, args));
}
