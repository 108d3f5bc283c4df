#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A procedure's refusals in one table: a code per reason and its Chinese
// text (with %1.. for the figures the reason names). The body refuses by
// code; callers and tests look the text up by the same code, so a text is
// written once.
struct Refusal
{
    int code = 0;
    QString text;
};

class RefusalTable
{
public:
    RefusalTable(QString procedure, QList<Refusal> refusals);

    const QString &procedure() const { return m_procedure; }
    const QList<Refusal> &refusals() const { return m_refusals; }

    // The text of `code` with its arguments; DatabaseError for a code the
    // table does not hold.
    QString text(int code, const QStringList &args = {}) const;
    // Throws the refusal as the SqlError the caller shows.
    [[noreturn]] void raise(int code, const QStringList &args = {}) const;

private:
    QString m_procedure;
    QList<Refusal> m_refusals;
};
