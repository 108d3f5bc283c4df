#pragma once

#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>

class DataSet;

// The bills of a list in bill-number order, held a window at a time: a
// period of half a million deliveries opens on a thousand of them, and a
// move past either end of the window reads the thousand beyond it. Moves
// still reach every bill of the list, the first and the last included.
//
// A list is any master text that ends in ORDER BY CODE (the forms' period
// lists and the find dialog's); the window orders by CODE and then by the
// key, so that bills of one number keep their place. Other texts are read
// whole, as before.
class BillWindow
{
public:
    enum class End { First, Last };

    // Bills held at once: a screen of the bill list many times over.
    int size() const { return m_size; }
    void setSize(int bills) { m_size = std::max(bills, 1); }

    explicit BillWindow(QString keyField = QStringLiteral("BILLID")) : m_key(std::move(keyField)) {}

    // The list part of a text that fits (without its ORDER BY CODE), "" else.
    static QString listOf(const QString &sql);

    // Takes the master's text as the list when it fits, or keeps the list
    // when the master still stands on one of this window's texts. False
    // (and no list) when the text does not fit.
    bool adopt(const DataSet &master);
    bool holdsList() const { return !m_list.isEmpty(); }
    // The text the master had before the window took it.
    const QString &listText() const { return m_listText; }

    // Where a window is read: from an end of the list, or from just beyond
    // a bill (its number and key) towards an end.
    struct Aim
    {
        End towards = End::First;
        bool beyond = false;
        QVariant code;
        QVariant key;
    };
    static Aim toEnd(End end) { return {end, false, {}, {}}; }
    // The window beyond the master's rows towards `end`; none when the list
    // has no bill there (the window then reaches that end).
    std::optional<Aim> beyond(const DataSet &master, End end);
    // Sets the closed master's text to the window aimed at.
    void aim(DataSet &master, const Aim &aim);
    // Records after the open whether the window came back short of its
    // size, so reaching the end it was read towards.
    void opened(const DataSet &master);
    // Whether the window reaches that end of the list.
    bool reaches(End end) const { return end == End::First ? m_atFirst : m_atLast; }
    // Whether the master stands on this window's text.
    bool holds(const DataSet &master) const;

private:
    QString text(const Aim &aim, int limit) const;
    void bind(DataSet &rows, const Aim &aim) const;

    QString m_key;
    int m_size = 1000;
    QString m_list;         // the list without its order
    QString m_listText;     // the list as the form gave it
    QString m_windowText;   // the text last set on the master
    Aim m_aim;
    bool m_atFirst = true;
    bool m_atLast = true;
};
