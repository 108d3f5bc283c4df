/*
 * Keeps detail data sets in step with the current row of their master, with DataSource as the link
 * between them. A master reaches its details through its sources and their m_details, and a detail
 * finds its master through its own source. Each detail remembers in linkValues the master values
 * it was last tied to, and comparing against them decides whether a change is refused, a detail
 * reloaded or its pending rows dropped. The check methods must run before the master changes,
 * relinkDetails() once currentValues() gives the new row.
 */
#include "DataSetPrivate.h"


using namespace DataSetValues;

// Entries are QPointers, so deleted objects read as null and are skipped. Callers loop over this
// copy, not over the live lists.
QList<DataSet *> DataSet::Private::details() const
{
    QList<DataSet *> out;
    for (const auto &source : sources)
        if (source)
            for (const auto &detail : source->m_details)
                if (detail)
                    out << detail;
    return out;
}

// The values this detail's parameters take from a master row.
QVariantList DataSet::Private::linkValuesFrom(const QVector<QVariant> *masterRow) const
{
    QVariantList out;
    const DataSet *m = masterSet();
    for (const Param &p : params) {
        Field *f = m ? m->findField(p.name) : nullptr;
        // A parameter without a master field of its name adds nothing, so lists compare by linked
        // parameters alone.
        if (!f)
            continue;
        // No row, or one too short, gives a null value but keeps the position.
        out << (masterRow && f->index() < masterRow->size() ? f->convert(masterRow->at(f->index())) : QVariant());
    }
    return out;
}

bool DataSet::Private::linksTo(const Field *masterField) const
{
    for (const Param &p : params)
        if (p.name.compare(masterField->fieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Called on the master before its row or a linked value changes.
void DataSet::Private::checkDetails(const QVector<QVariant> *target) const
{
    if (quiet())
        return;
    for (DataSet *detail : details()) {
        // With linkValues holding 7, a target row that also gives 7 passes, while one giving 8 is
        // refused if changes are pending.
        if (detail->d->wouldLoseChanges() && detail->d->linkValuesFrom(target) != detail->d->linkValues)
            refuse();
    }
}

void DataSet::Private::checkDetailsForField(const Field *field, const QVariant &value) const
{
    if (quiet())
        return;
    for (DataSet *detail : details()) {
        if (detail->d->linksTo(field) && detail->d->wouldLoseChanges()) {
            // The new value is tried in a copy of the row, so it is converted just as linkValues
            // were and rewriting an equal value passes.
            QVector<QVariant> changed = buffer;
            changed[field->index()] = value;
            if (detail->d->linkValuesFrom(&changed) != detail->d->linkValues)
                refuse();
        }
    }
}

// opening: the master was opened (or views re-enabled), so closed
// details open as well; otherwise a closed detail stays closed.
void DataSet::Private::relinkDetails(Link mode, bool opening)
{
    if (quiet())
        return;
    for (DataSet *detail : details())
        detail->d->followMaster(mode, opening);
}

// Pending detail rows of a master row that never reached the database
// are orphans once that row is gone; views being off changes nothing.
void DataSet::Private::dropDetailsOf(const QVector<QVariant> &masterRow)
{
    for (DataSet *detail : details())
        if (detail->isActive() && detail->d->linkValuesFrom(&masterRow) == detail->d->linkValues)
            detail->cancelUpdates();
}

void DataSet::Private::pullMasterParams()
{
    DataSet *m = masterSet();
    if (!m)
        return;
    // Must outlive row, which points into it.
    const std::optional<QVector<QVariant>> current = m->isActive() ? m->d->currentValues() : std::nullopt;
    const QVector<QVariant> *row = current ? &*current : nullptr;
    // Parameters the master has no field for keep the value they have.
    for (Param &p : params)
        if (Field *f = m->findField(p.name))
            p.value = row && f->index() < row->size() ? f->convert(row->at(f->index())) : QVariant();
    linkValues = linkValuesFrom(row);
    linkStale = false;
}

// Brings this detail in line with its master's current row.
void DataSet::Private::followMaster(Link mode, bool opening)
{
    DataSet *m = masterSet();
    if (!m)
        return;
    if (!m->isActive()) {
        q->close();
        return;
    }
    if (!q->isActive()) {
        if (opening)
            q->open();
        return;
    }
    const std::optional<QVector<QVariant>> current = m->d->currentValues();
    if (linkValuesFrom(current ? &*current : nullptr) == linkValues)
        return;
    // Modes other than Follow reload even over pending changes.
    if (wouldLoseChanges() && mode == Link::Follow) {
        // Re-linked once the pending rows are saved or cancelled.
        linkStale = true;
        return;
    }
    q->close();
    q->open();
}

// --- master/detail ----------------------------------------------------------

void DataSet::setMasterSource(DataSource *source)
{
    // Leaving the old source first stops its master from driving this set, and setting the same
    // source again leaves one entry.
    if (d->master)
        d->master->m_details.removeAll(QPointer<DataSet>(this));
    d->master = source;
    if (source)
        source->m_details.append(this);
    if (isActive())
        d->followMaster(Private::Link::Follow);
}

DataSource *DataSet::masterSource() const
{
    return d->master;
}

// ---------------------------------------------------------------------------
// DataSource

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::DataSource(DataSet *dataSet, QObject *parent)
    : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
    // Details outlive the source, so their link back is cleared unless they have moved to another.
    for (const auto &detail : std::as_const(m_details))
        if (detail && detail->d->master == this)
            detail->d->master = nullptr;
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet) {
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
        // Also drops the lambdas below, which have this object as context; otherwise the old set's
        // signals would still be forwarded.
        disconnect(m_dataSet, nullptr, this, nullptr);
    }
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    dataSet->d->sources.append(this);
    connect(dataSet, &DataSet::recordChanged, this, [this](Field *field) {
        if (m_enabled)
            Q_EMIT dataChanged(field);
    });
    connect(dataSet, &DataSet::stateChanged, this, [this] {
        if (m_enabled)
            Q_EMIT stateChanged();
    });
    connect(dataSet, &DataSet::rowsReset, this, [this] {
        if (!m_enabled)
            return;
        Q_EMIT rowsReset();
        // A null field means no single field changed.
        Q_EMIT dataChanged(nullptr);
    });
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Signals were swallowed while disabled, so listeners are told to refresh.
    if (enabled) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
    }
}

bool DataSource::edit()
{
    if (!m_dataSet || !m_dataSet->isActive())
        return false;
    if (m_dataSet->isEditing())
        return true;
    // Auto-edit only matters for starting an edit; one already under way returned true above.
    if (!m_autoEdit || m_dataSet->state() != DataSetState::Browse)
        return false;
    m_dataSet->edit();
    return true;
}
