#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// Exceptions of the data layer. Each carries its message and a class name;
// error boxes show both ("message" + " " + class name).
class Exception : public std::exception
{
public:
    explicit Exception(QString message, QString className = QStringLiteral("Exception"))
        : m_message(std::move(message)), m_className(std::move(className)),
          m_utf8(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_className;
    QByteArray m_utf8;
};

// A dataset used in a way its state does not allow (post while browsing,
// unknown field, edit of a read-only result set...).
class DatabaseError : public Exception
{
public:
    explicit DatabaseError(QString message)
        : Exception(std::move(message), QStringLiteral("EDatabaseError")) {}
};

// Another workstation changed or deleted the row since it was read, or
// posted the bill it belongs to: the write is refused, nothing of it stays,
// and the form re-reads what is stored now.
class ConcurrentChangeError : public DatabaseError
{
public:
    explicit ConcurrentChangeError(QString message = QStringLiteral(
                                       "此记录已被其他用户修改或删除，本次修改没有保存，已重新读取数据，请核对后再修改！"))
        : DatabaseError(std::move(message)) {}
};

// A value the database would not take as it is (a text longer than its
// column): refused with a message for the user before anything is written.
class InputRefused : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// An error reported by the database engine itself.
class SqlError : public Exception
{
public:
    explicit SqlError(QString message, QString nativeCode = {})
        : Exception(std::move(message), QStringLiteral("EOleException")),
          m_nativeCode(std::move(nativeCode)) {}
    const QString &nativeCode() const { return m_nativeCode; }

private:
    QString m_nativeCode;
};

// A primary-key or unique constraint refused a row: another workstation
// stored the same key first.
class DuplicateKeyError : public SqlError
{
public:
    using SqlError::SqlError;
};

// Ends the current command without a message.
class SilentAbort : public Exception
{
public:
    SilentAbort() : Exception(QStringLiteral("Operation aborted"), QStringLiteral("EAbort")) {}
};
