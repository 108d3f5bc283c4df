/*
 * Reads the watched data sets to their end in small parts, one zero-delay timer turn at a time.
 * start leads to readLater, which queues readPart; that fetches a part of each unfinished set,
 * updates the mark and queues the next turn until nothing is left. m_pending keeps a single turn
 * queued, and a Hold suspends the chain until the last one goes.
 */
#include "ReadBehind.h"

#include "core/UDMSystem.h"
#include "core/Udlgbox.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/JobProgress.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

ReadBehind::ReadBehind(QLabel *mark, int rowsPerPart, QObject *owner)
    : QObject(owner), m_mark(mark), m_rowsPerPart(std::max(rowsPerPart, 1))
{
}

void ReadBehind::watch(DataSet *dataSet, std::function<int()> rowsInAll)
{
    m_watched.push_back({dataSet, std::move(rowsInAll)});
}

void ReadBehind::setRowsPerPart(int rows)
{
    m_rowsPerPart = std::max(rows, 1);
}

// A destroyed or closed data set counts as finished, so it cannot keep the chain running.
bool ReadBehind::left(const DataSet *dataSet)
{
    return dataSet && dataSet->isActive() && !dataSet->allRead();
}

int ReadBehind::inAll(const DataSet *dataSet) const
{
    for (const Watched &w : m_watched)
        if (w.dataSet == dataSet)
            return w.rowsInAll ? w.rowsInAll() : -1;
    return -1;
}

bool ReadBehind::allRead() const
{
    for (const Watched &w : m_watched)
        if (left(w.dataSet))
            return false;
    return true;
}

void ReadBehind::start()
{
    showMark();
    readLater();
}

void ReadBehind::readLater()
{
    if (m_pending || m_holds > 0 || allRead())
        return;
    m_pending = true;
    // With this as the timer's context, a queued turn is dropped if the reader is destroyed first.
    QTimer::singleShot(0, this, [this] { readPart(); });
}

// A part of each data set still being read, then again on the next turn.
void ReadBehind::readPart()
{
    // Cleared before the hold check; otherwise the readLater of an ending Hold would find a turn
    // pending and reading would never resume.
    m_pending = false;
    if (m_holds > 0)
        return;
    for (const Watched &w : m_watched) {
        DataSet *ds = w.dataSet;
        if (!left(ds))
            continue;
        // Caught for each data set, so one failure does not cost the others their part.
        try {
            ds->fetchMore(m_rowsPerPart);
        } catch (const Exception &e) {
            showMark();
            if (failed)
                runGuarded([&] { failed(*ds, e); });
            else
                HandleCurrentException();
        } catch (...) {
            showMark();
            HandleCurrentException();
        }
    }
    showMark();
    readLater();
}

void ReadBehind::readAll(DataSet *dataSet)
{
    if (!left(dataSet))
        return;
    const int rows = inAll(dataSet);
    const int part = m_rowsPerPart;
    // The parts read behind wait meanwhile: none is read twice.
    Hold hold(*this);
    RunWithWaitBox(QStringLiteral("正在读取全部数据，请稍候......"), [dataSet, rows, part] {
        // In parts, so that the window tells how far it is.
        do {
            JobProgress::report(rows >= 0 ? QStringLiteral("已读取 %1 / %2 行").arg(dataSet->rowsRead()).arg(rows)
                                          : QStringLiteral("已读取 %1 行").arg(dataSet->rowsRead()));
        } while (dataSet->fetchMore(part));
    });
}

void ReadBehind::showMark()
{
    if (!m_mark)
        return;
    QString text;
    for (const Watched &w : m_watched) {
        if (!left(w.dataSet))
            continue;
        const int rows = w.rowsInAll ? w.rowsInAll() : -1;
        text = rows >= 0 ? QStringLiteral("正在读取数据：%1 / %2 行").arg(w.dataSet->rowsRead()).arg(rows)
                         : QStringLiteral("正在读取数据：%1 行").arg(w.dataSet->rowsRead());
        // Only the first unfinished set is shown; with none, the text stays empty and the mark is
        // hidden.
        break;
    }
    m_mark->setText(text);
    m_mark->setVisible(!text.isEmpty());
}

ReadBehind::Hold::Hold(ReadBehind &reader) : m_reader(&reader)
{
    ++reader.m_holds;
}

ReadBehind::Hold::~Hold()
{
    // The reader may be gone before its Hold. Of nested holds, only the last to end resumes
    // reading.
    if (!m_reader || --m_reader->m_holds > 0)
        return;
    m_reader->showMark();
    m_reader->readLater();
}
