/*
 * Keeps a dataset's rows in memory and loads, moves over, edits, deletes and calculates them. A
 * row is split over two stores, its state in rows and its values in cells, joined only by
 * position, so an insert or removal has to touch both and mark the id positions and key indexes
 * out of date. An edit works on a copy in buffer: edit() or insertRow() fills it, writeField()
 * changes it, post() stores it and cancel() drops it. first(), last(), next() and prior() move
 * through moveTo(), which posts an open edit on the way. disableControls() holds back the signals
 * to views until the matching enableControls().
 */
#include "DataSetPrivate.h"

#include <QThreadPool>

using namespace DataSetValues;

void DataSet::Private::runCalc(QVector<QVariant> &values)
{
    if (!q->onCalcFields || calcDefs.isEmpty())
        return;
    // Calculated fields come last: with 10 fields of which 3 are calculated, first is 7 and places
    // 7 to 9 are emptied, so a field the handler leaves alone is null, not stale.
    const int first = q->fieldCount() - int(calcDefs.size());
    for (int i = first; i < values.size(); ++i)
        values[i] = QVariant();
    QVector<QVariant> *savedRow = calcRow;
    const int savedStored = calcStored;
    const DataSetState savedState = q->m_state;
    calcRow = &values;
    // raw() and putCalculated() look at calcStored first, so it has to be -1 for the handler to
    // reach values. The saved settings are put back afterwards, on a throw too, so one calculation
    // may start inside another.
    calcStored = -1;
    q->m_state = DataSetState::CalcFields;
    const auto restore = [&] {
        q->m_state = savedState;
        calcRow = savedRow;
        calcStored = savedStored;
    };
    try {
        q->onCalcFields(*q);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The calculated fields of a stored row: the handler reads and writes
// the row's cells where they are, with no copy of the row between (what
// it wrote stays when it fails part-way). `keep`: the calculated fields
// start from what the row holds, not empty.
void DataSet::Private::runCalc(int row, const Event *handler, bool keep)
{
    const Event &calc = handler ? *handler : q->onCalcFields;
    if (!calc || calcDefs.isEmpty())
        return;
    if (!keep)
        for (int i = firstCalculated(), width = q->fieldCount(); i < width; ++i)
            cells.clear(row, i);
    QVector<QVariant> *savedRow = calcRow;
    const int savedStored = calcStored;
    const DataSetState savedState = q->m_state;
    // calcStored alone now points the handler at the row; calcRow may still name the buffer of an
    // outer calculation.
    calcRow = nullptr;
    calcStored = row;
    q->m_state = DataSetState::CalcFields;
    const auto restore = [&] {
        q->m_state = savedState;
        calcRow = savedRow;
        calcStored = savedStored;
    };
    try {
        calc(*q);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void DataSet::Private::runCalcColumns()
{
    if (!q->onCalcColumns || calcDefs.isEmpty())
        return;
    inColumnPass = true;
    try {
        q->onCalcColumns(*q);
    } catch (...) {
        inColumnPass = false;
        throw;
    }
    inColumnPass = false;
}

// Rows let go of a long result are freed beside the next read: freeing
// a month of lines takes as long as a good part of reading it.
void DataSet::Private::releaseLater(DataSetCells &&gone)
{
    // 19,999 rows are freed at once; from 20,000 on a pool thread does it. Either way gone ends as
    // a fresh store that the caller can fill again, which dropRows() counts on.
    if (gone.rowCount() < 20000) {
        gone = DataSetCells();
        return;
    }
    // Held by the task alone, so that the task frees them.
    auto *held = new DataSetCells(std::move(gone));
    gone = DataSetCells();
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([held] { delete held; });
    else
        delete held;        // the application is past its end
}

// Frees the rows a read hands over beside the next read, as the rows
// of a long result are.
void DataSet::Private::releaseLater(QList<QVariantList> &&gone)
{
    if (gone.size() < 20000) {
        gone.clear();
        return;
    }
    auto *held = new QList<QVariantList>(std::move(gone));
    gone.clear();
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([held] { delete held; });
    else
        delete held;
}

void DataSet::Private::dropRows()
{
    releaseLater(std::move(cells));
    rows.clear();
}

void DataSet::Private::loadRows(RowSet &&set)
{
    buildFields(set);
    const int width = q->fieldCount();
    dropRows();
    if (set.cells && set.rows.isEmpty()) {
        // Taken as they are; columns a caller still holds are shared.
        if (set.cells.use_count() == 1)
            cells = std::move(*set.cells);
        else
            cells = *set.cells;
        set.cells.reset();
        cells.setWidth(width);
    } else {
        cells.reset(width);
        cells.reserve(int(set.rows.size()));
        for (const QVariantList &r : std::as_const(set.rows))
            cells.appendRow(r);
        releaseLater(std::move(set.rows));
    }
    rows.resize(size_t(cells.rowCount()));
    // Ids go on counting from load to load, so a bookmark taken before a reload does not match a
    // new row.
    for (Row &row : rows)
        row.id = nextId++;
    if (!calcColumnsOnly)
        for (int r = 0; r < count(); ++r)
            runCalc(r);
    runCalcColumns();
    // After the calculated fields, so an order may read a name looked up.
    if (rowOrder) {
        const std::vector<int> order = rowOrder(*q);
        // An order of the wrong length is ignored. Only the cells are rearranged: the entries in
        // rows are all new and unmodified, so it does not matter yet which id goes with which
        // values.
        if (order.size() == rows.size())
            cells.reorder(order);
    }
    deleted.clear();
    sent.clear();
    pendingRows = 0;
    positionsDirty = true;
    keyIndexes.clear();
}

RowSet DataSet::Private::fetchRows()
{
    pullMasterParams();
    return q->fetch();
}

void DataSet::Private::clearRows()
{
    dropRows();
    deleted.clear();
    sent.clear();
    buffer.clear();
    newRow = false;
    pendingRows = 0;
    positionsDirty = true;
    keyIndexes.clear();
}

// After the rows of an open: browsing from the first row.
void DataSet::Private::opened()
{
    q->m_state = DataSetState::Browse;
    placeCursor(0);
    // placeCursor() sets m_bof only for an empty set, but a set just opened stands at its start
    // either way.
    q->m_bof = true;
    emitReset();
    relinkDetails(Link::Drop, true);
    q->fire(q->afterOpen);
    q->fire(q->afterScroll);
}

// Inserts a row at pos and makes it the edited new row.
void DataSet::Private::insertRow(int pos)
{
    Row row;
    row.id = nextId++;
    if (!quiet())
        Q_EMIT q->aboutToInsertRow(pos);
    // An empty store may still have the width of earlier fields, so it takes the current one
    // before its first row goes in.
    if (cells.width() != q->fieldCount() && cells.rowCount() == 0)
        cells.reset(q->fieldCount());
    rows.insert(rows.begin() + pos, std::move(row));
    cells.insertRow(pos, {});
    positionsDirty = true;
    keyIndexes.clear();
    q->m_current = pos;
    q->m_bof = q->m_eof = false;
    newRow = true;
    modified = false;
    buffer = cells.row(pos);
    q->m_state = DataSetState::Insert;
    if (!quiet())
        Q_EMIT q->rowInserted(pos);
    emitMoved();
}

// append() and insert(): a new row with null fields in insert state.
void DataSet::Private::addRow(bool atEnd)
{
    checkActive();
    checkModifiable();
    if (q->isEditing())
        q->post();
    checkDetails(nullptr);
    q->fire(q->beforeInsert);
    q->fire(q->beforeScroll);
    insertRow(atEnd ? count() : std::max(q->m_current, 0));
    runCalc(buffer);
    emitState();
    relinkDetails(Link::Follow);
    q->fire(q->afterInsert);
    // Values set by an afterInsert handler count as defaults, so the new row is unmodified until a
    // later write.
    modified = false;
    q->fire(q->afterScroll);
}

void DataSet::Private::removeRow(int pos)
{
    if (!quiet())
        Q_EMIT q->aboutToRemoveRow(pos);
    // A row still being inserted is Unmodified until its post, so dropping it leaves pendingRows
    // alone. The status has to be read before the erase. The cursor is not adjusted here: callers
    // follow with placeCursor().
    if (rows[size_t(pos)].status != UpdateStatus::Unmodified)
        --pendingRows;
    rows.erase(rows.begin() + pos);
    cells.removeRow(pos);
    positionsDirty = true;
    keyIndexes.clear();
    if (!quiet())
        Q_EMIT q->rowRemoved(pos);
}

// Moves the cursor to target, posting an edit first. Refuses before
// anything changes when a detail would lose pending changes.
void DataSet::Private::moveTo(int target)
{
    checkActive();
    const bool moving = target != q->m_current;
    // The target row is checked before the open edit is posted, so a refusal leaves both cursor
    // and edit as they were. A move to the current row skips this but still posts and fires the
    // scroll events.
    if (moving && target >= 0 && target < count() && !quiet() && !details().isEmpty()) {
        const QVector<QVariant> targetRow = cells.row(target);
        checkDetails(&targetRow);
    }
    if (q->isEditing())
        q->post();
    q->fire(q->beforeScroll);
    q->m_current = target;
    q->m_bof = q->m_eof = false;
    if (moving) {
        emitMoved();
        relinkDetails(Link::Follow);
    }
    q->fire(q->afterScroll);
}

// --- rows -------------------------------------------------------------------

void DataSet::append()
{
    d->addRow(true);
}

void DataSet::insert()
{
    d->addRow(false);
}

bool DataSet::isModified() const
{
    return isEditing() && d->modified;
}

void DataSet::edit()
{
    d->checkActive();
    if (isEditing())
        return;
    d->checkModifiable();
    if (isEmpty()) {
        append();
        return;
    }
    fire(beforeEdit);
    // The stored cells stay untouched until post(), which is why cancel() on an existing row has
    // nothing to restore.
    d->buffer = d->cells.row(m_current);
    d->modified = false;
    m_state = DataSetState::Edit;
    d->emitState();
    fire(afterEdit);
}

void DataSet::post()
{
    d->checkActive();
    if (!isEditing())
        throw DatabaseError(notEditing());
    fire(beforePost);
    Private::Row &row = d->rows[size_t(m_current)];
    const bool inserting = m_state == DataSetState::Insert;
    if (d->writesAtOnce()) {
        // The check of what is stored and the write go together.
        const QVector<QVariant> stored = inserting || !row.original.isEmpty() ? QVector<QVariant>() : d->cells.row(m_current);
        // The values are compared with what the database holds: nothing for a new row, the kept
        // original if there is one, else the cells. A throw here or in the write comes before the
        // buffer is cleared, so the row stays in edit with its values.
        d->checkColumns(d->buffer, inserting ? nullptr : row.original.isEmpty() ? &stored : &row.original);
        TransactionScope scope(d->liveConnection());
        Private::Writer writer{d->liveConnection()};
        if (inserting)
            d->writeInsert(writer, d->buffer);
        else
            d->writeUpdate(writer, row.original.isEmpty() ? d->cells.row(m_current) : row.original, d->buffer);
        scope.commit();
        row.original.clear();
    } else if (m_writeMode == WriteMode::Cached) {
        if (inserting) {
            d->setStatus(row, UpdateStatus::Inserted);
        } else if (row.status == UpdateStatus::Unmodified) {
            // Only a difference in a field that is not calculated makes the row pending. The
            // original is taken at the first change alone: a value edited from A to B and later to
            // C keeps A, so the update is measured against what the database has.
            bool changed = false;
            for (int i = 0; i < d->buffer.size() && !changed; ++i)
                changed = !field(i)->isCalculated() && !d->sameValue(i, d->cells.value(m_current, i), d->buffer[i]);
            if (changed) {
                row.original = d->cells.row(m_current);
                d->setStatus(row, UpdateStatus::Modified);
            }
        }
    }
    d->cells.setRow(m_current, d->buffer);
    d->buffer.clear();
    d->keyIndexes.clear();
    // A sent row is remembered with its version; a higher one when the transaction ends shows that
    // the row was changed since and has to stay pending.
    ++row.version;
    d->newRow = false;
    m_state = DataSetState::Browse;
    d->runCalc(m_current);
    d->emitRowChanged(nullptr);
    d->emitState();
    fire(afterPost);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    fire(beforeCancel);
    const bool dropRow = d->newRow;
    const QVector<QVariant> edited = std::move(d->buffer);
    d->buffer.clear();
    d->newRow = false;
    m_state = DataSetState::Browse;
    if (dropRow) {
        d->removeRow(m_current);
        // Dropping a new row at index 5 of six leaves five rows, and the cursor is clamped to 4.
        d->placeCursor(m_current);
        d->dropDetailsOf(edited);
        d->emitMoved();
    }
    d->relinkDetails(Private::Link::Follow);
    d->emitRowChanged(nullptr);
    d->emitState();
    fire(afterCancel);
}

void DataSet::deleteRecord()
{
    d->checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d->checkModifiable();
    fire(beforeDelete);
    fire(beforeScroll);
    Private::Row &row = d->rows[size_t(m_current)];
    // Such a row was posted in cached mode but not yet stored, so its deletion needs no entry in
    // deleted.
    const bool neverStored = row.status == UpdateStatus::Inserted;
    if (d->writesAtOnce()) {
        Private::Writer writer{d->liveConnection()};
        d->writeDelete(writer, row.original.isEmpty() ? d->cells.row(m_current) : row.original);
    } else if (m_writeMode == WriteMode::Cached && !neverStored) {
        Private::Gone gone;
        gone.values = d->cells.row(m_current);
        gone.original = row.original.isEmpty() ? gone.values : row.original;
        gone.id = row.id;
        // A deletion is a local change too, so it counts the version up as a post does.
        gone.version = row.version + 1;
        gone.status = UpdateStatus::Deleted;
        d->deleted.push_back(std::move(gone));
    }
    const QVector<QVariant> removed = isEditing() ? d->buffer : d->cells.row(m_current);
    d->buffer.clear();
    d->newRow = false;
    m_state = DataSetState::Browse;
    const int pos = m_current;
    d->removeRow(pos);
    d->placeCursor(pos);
    // Deleting index 2 of three rows puts the cursor on 1 and sets m_eof, so a loop that deletes
    // until the end stops.
    if (pos >= recordCount())
        m_eof = true;
    d->emitMoved();
    d->emitState();
    // Pending detail rows of a stored master stay until they are saved;
    // those of a master that never existed vanish with it.
    if (neverStored)
        d->dropDetailsOf(removed);
    d->relinkDetails(Private::Link::Follow);
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::first()
{
    d->checkActive();
    if (!isEmpty())
        d->moveTo(0);
    else if (isEditing())
        post();
    // Set after the move, because moveTo() clears both flags.
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::last()
{
    d->checkActive();
    if (!isEmpty())
        d->moveTo(recordCount() - 1);
    else if (isEditing())
        post();
    m_eof = true;
    m_bof = isEmpty();
}

void DataSet::next()
{
    d->checkActive();
    if (m_current + 1 < recordCount()) {
        d->moveTo(m_current + 1);
        return;
    }
    if (isEditing())
        post();
    // With three rows, a walk from index 0 stands on 2 after two calls; the third stays there and
    // sets m_eof, so the last row is visited before the loop ends.
    m_eof = true;
}

void DataSet::prior()
{
    d->checkActive();
    if (m_current > 0) {
        d->moveTo(m_current - 1);
        return;
    }
    if (isEditing())
        post();
    m_bof = true;
}

int DataSet::recordCount() const
{
    // The count needs all rows, so the rest of a result read in parts is fetched here, even from
    // this const call. While a part is being taken in, the rows held so far are counted instead.
    if (d->stream && !d->readingPart)
        const_cast<DataSet *>(this)->fetchAll();
    return d->count();
}

// A part read holds a row at least, so no row read means none at all.
bool DataSet::isEmpty() const
{
    return d->count() == 0;
}

void DataSet::setRecNo(int row)
{
    d->checkActive();
    // Rows are numbered from 0. The rest is read only when the row wanted lies beyond those held.
    if (row >= d->count())
        fetchAll();
    if (row < 0 || row >= d->count())
        throw DatabaseError(QStringLiteral("Record %1 out of range").arg(row));
    if (row != m_current)
        d->moveTo(row);
}

DataSet::Bookmark DataSet::bookmark() const
{
    // Ids start at 1, so 0 can stand for no row. Unlike a position, an id stays with its row when
    // others are inserted or removed before it.
    return m_current >= 0 && m_current < d->count() ? d->rows[size_t(m_current)].id : 0;
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark > 0 && d->position(bookmark) >= 0;
}

void DataSet::gotoBookmark(Bookmark bookmark)
{
    d->checkActive();
    const int pos = bookmark > 0 ? d->position(bookmark) : -1;
    if (pos < 0)
        throw DatabaseError(QStringLiteral("Record not found"));
    if (pos != m_current)
        d->moveTo(pos);
    m_bof = m_eof = false;
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    // Calls nest: after two disables the first enable stays silent, and the second tells the views
    // to refresh.
    if (--m_disableCount > 0)
        return;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    d->relinkDetails(Private::Link::Follow, true);
}

QVariant DataSet::rowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= d->count() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    // The edited row's values lie in the buffer; its cells still hold the old ones.
    if (isEditing() && row == m_current)
        return inFieldForm(field(fieldIndex), d->buffer.value(fieldIndex));
    return inFieldForm(field(fieldIndex), d->cells.value(row, fieldIndex));
}

QVariant DataSet::rowExactValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= d->count() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (isEditing() && row == m_current)
        return storedForm(field(fieldIndex), d->buffer.value(fieldIndex));
    return storedForm(field(fieldIndex), d->cells.value(row, fieldIndex));
}

bool DataSet::rowIdentity(int row, int fieldIndex, std::pair<quint8, qint64> *identity) const
{
    if (row < 0 || row >= d->count() || fieldIndex < 0 || fieldIndex >= fieldCount()
        || (isEditing() && row == m_current))
        return false;
    return d->cells.stableIdentity(row, fieldIndex, identity);
}

Decimal DataSet::exactSum(int fieldIndex) const
{
    Decimal sum;
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return sum;
    const Field *f = field(fieldIndex);
    const int scale = f->scale();
    // Units are millionths, and step is indexed by a scale of 0 to 6. With scale 2, 1.25 is
    // 1,250,000 units, a multiple of 10,000, and is added as it stands; 1.255 leaves 5,000 over
    // and goes through rowExactValue().
    static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    for (int r = 0; r < recordCount(); ++r) {
        // An exact number already in its stored form is added as it stands.
        qint64 units = 0;
        if (f->dataType() == FieldType::Float && !(isEditing() && r == m_current)
            && d->cells.number(r, fieldIndex, &units) && (scale < 0 || units % step[scale] == 0)) {
            sum += Decimal::fromUnits(units);
            continue;
        }
        // A finite double of a column without a scale: the decimal it stands for.
        double real;
        if (f->dataType() == FieldType::Float && scale < 0 && !(isEditing() && r == m_current)
            && d->cells.real(r, fieldIndex, &real) && std::isfinite(real)) {
            sum += Decimal::fromDouble(real);
            continue;
        }
        const QVariant v = rowExactValue(r, fieldIndex);
        sum += isDecimal(v) ? *static_cast<const Decimal *>(v.constData())
               : v.typeId() == QMetaType::Double ? Decimal::fromDouble(*static_cast<const double *>(v.constData()))
                                                 : Decimal::fromVariant(rowValue(r, fieldIndex));
    }
    return sum;
}

QString DataSet::rowDisplayText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    if (row < 0 || row >= d->count())
        return QString();
    if (isEditing() && row == m_current)
        return field(fieldIndex)->format(d->buffer.value(fieldIndex));
    return field(fieldIndex)->format(d->cells.value(row, fieldIndex));
}

void DataSet::writeField(Field *field, const QVariant &value)
{
    d->checkActive();
    if (m_state == DataSetState::CalcFields) {
        if (!field->isCalculated())
            throw DatabaseError(QStringLiteral("Field '%1' cannot be modified while calculating")
                                    .arg(field->fieldName()));
        // No signal, no modified flag and no new calculation on this path: the handler is already
        // running, and recalculating would call it again from within.
        d->putCalculated(field->index(), calculatedForm(field, value));
        return;
    }
    if (!isEditing())
        throw DatabaseError(notEditing());
    if (field->isReadOnly())
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->fieldName()));
    QVariant converted;
    if (!toFieldType(field->dataType(), field->size(), value, &converted, true))
        throw DatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                .arg(value.toString(), field->fieldName()));
    converted = storedForm(field, converted);
    // Checked before the buffer changes, so that when details with unsaved rows depend on this
    // field, a refusal leaves the old value in place.
    d->checkDetailsForField(field, converted);
    d->buffer[field->index()] = converted;
    // Writing a calculated field directly neither marks the row modified nor recalculates, as
    // runCalc() would empty the value just written.
    if (!field->isCalculated()) {
        d->modified = true;
        d->runCalc(d->buffer);
    }
    d->emitRowChanged(field);
    if (field->onChange)
        field->onChange(*field);
    // Comes last, so the details also follow what onChange may have written.
    d->relinkDetails(Private::Link::Follow);
}
