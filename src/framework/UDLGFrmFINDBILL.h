#pragma once

#include "core/Pickers.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DataSet;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class SqlConnection;

enum class FindVariant { Bills, ReceiptsPayments };
enum class FindPageKind { Empty, Text, TextNoChoice, Number, Dates, Choice, StoreCombo, Inert };

// One condition page: what it asks for and how its condition reads.
struct FindPage
{
    FindPageKind kind = FindPageKind::Empty;
    QString caption;
    QString rowCaption;         // the end caption too for date pages: rowCaption2
    QString rowCaption2;
    QString column;
    QString closing;
    QStringList choices;        // choice pages; first is neutral when hasNeutral
    QStringList codes;          // one per choice
    bool hasNeutral = true;
    QString dateMessage;
};

// The condition pages of a dialog variant, index as in BillSeeAbout.PageControl.
QList<FindPage> FindPages(FindVariant variant, const QString &baseName);

// The column a page's condition needs, and whether it is one of the lines
// (else of the master); empty for a page that adds no condition.
struct FindPageColumn
{
    QString name;
    bool onLines = false;
};
FindPageColumn FindPageNeeds(const FindPage &page, const QString &baseName);

enum class NumberOp { Any, Equal, Less, Greater };

// The conditions put together in a find dialog and the query they make.
// Typed texts are quoted and their wildcards escaped; numbers are checked
// and written as numbers.
class FindBillConditions
{
public:
    struct Row
    {
        QString caption;
        QString value;
        QString column;
    };

    FindBillConditions(FindVariant variant, const QString &baseName);

    const QList<FindPage> &pages() const { return m_pages; }
    const QList<Row> &rows() const { return m_rows; }
    QString baseName() const { return m_baseName; }

    // Each adds the page's row (or two for dates), replacing a row of the
    // same caption in place; false when the input adds nothing.
    bool takeText(int page, const QString &text, LikeMatch match);
    // A box that holds no number becomes "0" (written back into box).
    bool takeNumber(int page, QString &box, NumberOp op);
    // A start after the end shows the page's message and adds nothing.
    bool takeDates(int page, const QDate &start, const QDate &end);
    bool takeChoice(int page, int choice);

    void clear() { m_rows.clear(); }
    void removeAt(int row);
    // "select *  from  <base>M where 1=1 <conditions> ORDER BY CODE".
    QString selectText() const;

private:
    void add(const QString &caption, const QString &value, const QString &column, bool trimOnReplace);

    QString m_baseName;
    QList<FindPage> m_pages;
    QList<Row> m_rows;
};

// The find dialog "查找单据" over the search items of one kind of bill.
class TDLGFrmFINDBILL : public QDialog
{
    Q_OBJECT
public:
    TDLGFrmFINDBILL(FindVariant variant, const QString &baseName, SqlConnection *connection,
                    QWidget *parent = nullptr);

    // The items offered for the master table, in their order.
    void loadItems(const QString &masterTable);
    QStringList items() const;
    // A click on an item: shows its page with the dates reset to today.
    void chooseItem(const QString &caption);
    int currentPage() const;

    // The inputs of the current page (for tests and the page widgets).
    void setPageText(const QString &text);
    void setPageMatch(LikeMatch match);
    void setPageNumberOp(NumberOp op);
    void setPageDates(const QDate &start, const QDate &end);
    void setPageChoice(int choice);
    // Leaving the current page: its condition goes into the list.
    void takeCurrentPage();

    const FindBillConditions &conditions() const { return m_conditions; }
    // 查找: the page's condition is taken, the query built, the dialog accepted.
    void find();
    void clearConditions();
    QString EditRETURNSTR;

    // Shows the dialog modally; tests replace it.
    static std::function<int(TDLGFrmFINDBILL &)> execHook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PageWidgets;
    void buildPage(int index, const FindPage &page);
    void refreshList();

    FindVariant m_variant;
    FindBillConditions m_conditions;
    SqlConnection *m_connection;
    QListWidget *m_items;
    QStackedWidget *m_stack;
    QTableWidget *m_list;
    QList<PageWidgets *> m_widgets;
    DataSet *Look_Stock_All = nullptr;
    LikeMatch m_goodsCodeMatch = LikeMatch::Prefix;
};

// What a bill form's find button runs: the dialog over the master table's
// items; on OK the master query and the line query of the found bills.
bool RunFindBill(SqlConnection *connection, FindVariant variant, const QString &masterTable,
                 const QString &detailTable, QString *masterSql, QString *detailSql, QWidget *parent = nullptr);
