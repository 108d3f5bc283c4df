#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class DataSet;
class Exception;
class QLabel;

// Reads the rest of data sets opened in parts (DataSet::setReadAhead)
// behind their first screen: a part per turn of the event loop, so the
// grid stays usable, with a mark ("正在读取数据：N 行") while rows are left.
// It belongs to its form: when the form goes, the reading stops.
class ReadBehind : public QObject
{
    Q_OBJECT
public:
    // `mark` is shown while rows are left and hidden after; `rowsPerPart`
    // are read on each turn.
    ReadBehind(QLabel *mark, int rowsPerPart, QObject *owner);

    // Reads `dataSet` behind, after those watched before it (a form's
    // pages). `rowsInAll` tells the rows of the whole result when known
    // (-1 when not): the mark then says how many of them.
    void watch(DataSet *dataSet, std::function<int()> rowsInAll = {});
    void setRowsPerPart(int rows);
    // After an open: shows the mark and reads on behind while rows are left.
    void start();
    bool allRead() const;
    // Reads the rest of `dataSet` now, under the wait window that tells
    // how far it is: what print and a total over every row need.
    void readAll(DataSet *dataSet);
    // Shows or hides the mark as the rows read stand.
    void showMark();

    // A part that fails gives up the rest of its data set (the rows read
    // stay): by default the message goes to the program's error handler;
    // a form that wants otherwise handles it here.
    std::function<void(DataSet &, const Exception &)> failed;

    // While one is held no part is read behind (an export reading on by
    // itself); when the last goes the mark is brought up to date.
    class Hold
    {
    public:
        explicit Hold(ReadBehind &reader);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<ReadBehind> m_reader;
    };

private:
    struct Watched
    {
        QPointer<DataSet> dataSet;
        std::function<int()> rowsInAll;
    };
    void readLater();
    void readPart();
    static bool left(const DataSet *dataSet);
    int inAll(const DataSet *dataSet) const;

    QPointer<QLabel> m_mark;
    int m_rowsPerPart;
    std::vector<Watched> m_watched;
    bool m_pending = false;
    int m_holds = 0;
};
