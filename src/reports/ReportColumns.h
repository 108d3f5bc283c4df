#pragma once

#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QList>
#include <QString>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

// What report declarations write alike: a grid column entry and the
// figure masks.
namespace ReportColumns {

// "field\twidth\ttitle\tT", with the heading of a column under one shared
// by several last.
inline QString column(const char *field, int width, const QString &title, const char *group = nullptr)
{
    QString entry = QStringLiteral("%1\t%2\t%3\tT").arg(QLatin1String(field)).arg(width).arg(title);
    if (group)
        entry += QLatin1Char('\t') + QString::fromUtf8(group);
    return entry;
}

inline QString column(const char *field, int width, const char *title, const char *group = nullptr)
{
    return column(field, width, QString::fromUtf8(title), group);
}

// The line lists by bill number, each bill's lines in their order. SQLite
// walks a bill's lines as they were written, and a second key would sort
// the whole month there; PostgreSQL sorts the month in any case, and
// without the second key gives a bill's lines in whatever order its join
// met them.
inline QString linesInBillOrder(const SqlConnection *connection)
{
    return connection && connection->isPostgres() ? QStringLiteral(" ORDER BY CODE, ITEMNO")
                                                  : QStringLiteral(" ORDER BY CODE");
}

// The view a list reads in its order: on PostgreSQL one that merges the
// two kinds' heads in that order (`inOrder`), where the view of both
// engines (`view`) would have the month sorted before its first row.
inline QString linesInOrderView(const SqlConnection *connection, const QString &view, const QString &inOrder)
{
    return connection && connection->isPostgres() ? inOrder : view;
}

// Bills by day and number. PostgreSQL reads a list's first rows from its
// list view and the rest from the heads past them: kind and key put bills
// of one day and number (a delivery and a return) in one order in both.
// SQLite reads one statement to its end and keeps the order it has.
inline QString billsInDayOrder(const SqlConnection *connection)
{
    return connection && connection->isPostgres() ? QStringLiteral(" ORDER BY BILLDATE,CODE,BILLTYPE,BILLID")
                                                  : QStringLiteral(" ORDER BY BILLDATE,CODE");
}

// The figures' masks leave a zero blank.
inline const QString WeightFormat = QStringLiteral("##,###.000;-##,###.000;#;#");
inline const QString AmountFormat = QStringLiteral("##,###.00;-##,###.00;#;#");

// The goods item's fields a stock row shows, filled from the goods list
// (its length fields are the report's own): prices at the goods' four
// decimals, rates (LSRATE the goods' RATE, kilograms a unit) at six.
inline QList<CalculatedField> stockItemFields()
{
    const FieldType t = FieldType::String, f = FieldType::Float;
    return {{QStringLiteral("goodsCODE"), t},        {QStringLiteral("goodsname"), t},     {QStringLiteral("unit"), t},
            {QStringLiteral("SPECNAME"), t},         {QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer},
            {QStringLiteral("Dmaxpprice"), f, 4},    {QStringLiteral("DMINSprice"), f, 4}, {QStringLiteral("MQTYmaxpprice"), f, 4},
            {QStringLiteral("MQTYMINSprice"), f, 4}, {QStringLiteral("LSRATE"), f, 6},     {QStringLiteral("USERNAME1"), t},
            {QStringLiteral("USERNAME2"), t},        {QStringLiteral("MODELNAME"), t},     {QStringLiteral("MAKEAREA"), t},
            {QStringLiteral("MaxRate"), f, 6},       {QStringLiteral("MinRate"), f, 6},    {QStringLiteral("UNIT1"), t},
            {QStringLiteral("Rate1"), f, 6}};
}

// A 0/1 column shown as a check box, ticked for 1; a mark, never typed over.
class CheckMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = option->text.trimmed() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    }
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

} // namespace ReportColumns
