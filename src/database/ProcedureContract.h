#pragma once

#include "ProcedureRegistry.h"
#include "platform/Decimal.h"
#include "platform/StoredProc.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>

class SqlConnection;

// A procedure's contract stated once: its name and its parameters in
// order, each tied to a member of the call's input or output struct. The
// registry entry is made from it (procedure()), and so is every call
// (call(), rows(), prepare()): callers fill the input struct and read the
// output struct, the parameters travel by name, and a contract that does
// not match the installed procedure is refused at the call.
//
//     struct In { QString billId; QString table; };
//     struct Out { QString reason; std::optional<int> flag; };
//     inline const ProcedureContract<In, Out> Post{"STORE_Tally", {
//         in("@BILLID", &In::billId, 30), in("@TABLENAME", &In::table, 30),
//         out("@RETURNSTRING00", &Out::reason, 60), out("@flagreturn00", &Out::flag)}};
//
//     const Out answer = Post.call(connection, {.billId = id, .table = master});

// The struct of a call without inputs or without outputs.
struct NoParams
{
};

// How a C++ member travels as a parameter: its declared type and its
// value both ways. A std::optional member stands for a nullable one.
template <typename T>
struct ParamValue;

template <>
struct ParamValue<QString>
{
    static QMetaType::Type type() { return QMetaType::QString; }
    static QVariant to(const QString &v) { return v; }
    static QString from(const QVariant &v) { return v.toString(); }
};

template <>
struct ParamValue<int>
{
    static QMetaType::Type type() { return QMetaType::Int; }
    static QVariant to(int v) { return v; }
    static int from(const QVariant &v) { return v.toInt(); }
};

template <>
struct ParamValue<short>
{
    static QMetaType::Type type() { return QMetaType::Short; }
    static QVariant to(short v) { return QVariant::fromValue(v); }
    static short from(const QVariant &v) { return short(v.toInt()); }
};

template <>
struct ParamValue<qint64>
{
    static QMetaType::Type type() { return QMetaType::LongLong; }
    static QVariant to(qint64 v) { return v; }
    static qint64 from(const QVariant &v) { return v.toLongLong(); }
};

template <>
struct ParamValue<Decimal>
{
    // Numbers travel as Decimals both ways: exact from the caller to the
    // body and back.
    static QMetaType::Type type() { return QMetaType::Type(qMetaTypeId<Decimal>()); }
    static QVariant to(const Decimal &v) { return QVariant::fromValue(v); }
    static Decimal from(const QVariant &v) { return Decimal::fromVariant(v); }
};

template <>
struct ParamValue<QDateTime>
{
    static QMetaType::Type type() { return QMetaType::QDateTime; }
    static QVariant to(const QDateTime &v) { return v; }
    static QDateTime from(const QVariant &v) { return v.toDateTime(); }
};

template <>
struct ParamValue<QDate>
{
    static QMetaType::Type type() { return QMetaType::QDate; }
    static QVariant to(const QDate &v) { return v; }
    static QDate from(const QVariant &v) { return v.toDate(); }
};

template <typename T>
struct ParamValue<std::optional<T>>
{
    static QMetaType::Type type() { return ParamValue<T>::type(); }
    static QVariant to(const std::optional<T> &v)
    {
        return v ? ParamValue<T>::to(*v) : QVariant(QMetaType(type()));
    }
    static std::optional<T> from(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return ParamValue<T>::from(v);
    }
};

// One parameter of a contract: its declaration and how the call's structs
// fill it and read it.
template <typename In, typename Out>
struct ContractParam
{
    ProcedureParam declared;
    std::function<QVariant(const In &)> read;           // inputs
    std::function<void(Out &, const QVariant &)> write; // outputs
};

namespace ContractDetail {

template <typename S, typename T>
struct InParam
{
    const char *name;
    T S::*member;
    int size;
    template <typename Out>
    operator ContractParam<S, Out>() const
    {
        return {{QString::fromLatin1(name), ParamDirection::Input, ParamValue<T>::type(), size},
                [m = member](const S &s) { return ParamValue<T>::to(s.*m); },
                {}};
    }
};

template <typename S, typename T>
struct OutParam
{
    const char *name;
    T S::*member;
    int size;
    ParamDirection direction;
    template <typename In>
    operator ContractParam<In, S>() const
    {
        return {{QString::fromLatin1(name), direction, ParamValue<T>::type(), size},
                {},
                [m = member](S &s, const QVariant &v) { s.*m = ParamValue<T>::from(v); }};
    }
};

template <typename I, typename O, typename T, typename U>
struct InOutParam
{
    const char *name;
    T I::*input;
    U O::*output;
    int size;
    operator ContractParam<I, O>() const
    {
        return {{QString::fromLatin1(name), ParamDirection::InputOutput, ParamValue<T>::type(), size},
                [m = input](const I &s) { return ParamValue<T>::to(s.*m); },
                [m = output](O &s, const QVariant &v) { s.*m = ParamValue<U>::from(v); }};
    }
};

// Runs a call through the connection's procedures.
void call(SqlConnection &connection, const QString &name, QList<ProcParam> &params, RowSet *result);
void prepare(StoredProc &proc, const QString &name, QList<ProcParam> params);

} // namespace ContractDetail

// An input read from `member` of the call's input struct.
template <typename S, typename T>
ContractDetail::InParam<S, T> in(const char *name, T S::*member, int size = 0)
{
    return {name, member, size};
}

// An output written to `member` of the call's output struct.
template <typename S, typename T>
ContractDetail::OutParam<S, T> out(const char *name, T S::*member, int size = 0)
{
    return {name, member, size, ParamDirection::Output};
}

// The procedure's return value, written to `member`.
template <typename S, typename T>
ContractDetail::OutParam<S, T> returned(const char *name, T S::*member, int size = 0)
{
    return {name, member, size, ParamDirection::ReturnValue};
}

// An in-out parameter: sent from `input`, written back to `output`.
template <typename I, typename O, typename T, typename U>
ContractDetail::InOutParam<I, O, T, U> inOut(const char *name, T I::*input, U O::*output, int size = 0)
{
    return {name, input, output, size};
}

template <typename In = NoParams, typename Out = NoParams>
class ProcedureContract
{
public:
    using Inputs = In;
    using Outputs = Out;

    ProcedureContract(const char *name, std::initializer_list<ContractParam<In, Out>> params)
        : m_name(QString::fromLatin1(name)), m_params(params)
    {
    }

    const QString &name() const { return m_name; }

    QList<ProcedureParam> params() const
    {
        QList<ProcedureParam> out;
        out.reserve(m_params.size());
        for (const ContractParam<In, Out> &p : m_params)
            out.append(p.declared);
        return out;
    }

    // The registry entry: this contract and its body.
    Procedure procedure(std::function<void(ProcedureContext &)> body, bool writes = false) const
    {
        return {m_name, params(), writes, std::move(body)};
    }

    // The registry entry of a report: its reads in one state of the books.
    Procedure report(std::function<void(ProcedureContext &)> body) const
    {
        return {m_name, params(), false, std::move(body), true};
    }

    // The call's parameters, named and typed as declared.
    QList<ProcParam> arguments(const In &in) const
    {
        QList<ProcParam> args;
        args.reserve(m_params.size());
        for (const ContractParam<In, Out> &p : m_params)
            args.append({p.declared.name, p.declared.direction, p.declared.type, p.declared.size,
                         p.read ? p.read(in) : QVariant()});
        return args;
    }

    // The outputs among a call's parameters once it has run.
    Out outputs(const QList<ProcParam> &params) const
    {
        Out result{};
        for (const ContractParam<In, Out> &p : m_params) {
            if (!p.write)
                continue;
            const QString wanted = normalizedParamName(p.declared.name);
            for (const ProcParam &given : params)
                if (normalizedParamName(given.name) == wanted) {
                    p.write(result, given.value);
                    break;
                }
        }
        return result;
    }

    // Runs the procedure and returns its outputs.
    Out call(SqlConnection &connection, const In &in = {}) const
    {
        QList<ProcParam> args = arguments(in);
        ContractDetail::call(connection, m_name, args, nullptr);
        return outputs(args);
    }

    // Runs the procedure for its result set; its outputs into `outs`.
    RowSet rows(SqlConnection &connection, const In &in = {}, Out *outs = nullptr) const
    {
        QList<ProcParam> args = arguments(in);
        RowSet result;
        ContractDetail::call(connection, m_name, args, &result);
        if (outs)
            *outs = outputs(args);
        return result;
    }

    // Readies a dataset on the procedure with these inputs (a form's
    // procedure that it opens or runs later).
    void prepare(StoredProc &proc, const In &in = {}) const
    {
        ContractDetail::prepare(proc, m_name, arguments(in));
    }

    // The outputs of a prepared dataset after it ran.
    Out outputs(const StoredProc &proc) const { return outputs(proc.params()); }

private:
    QString m_name;
    QList<ContractParam<In, Out>> m_params;
};
