/*
 * Sends the changes a data set holds in memory to its update table and settles them once the
 * transaction ends. applyUpdates() checks the column rules, then writes deletes, updates and
 * inserts through one Writer, noting each handled row with its version and values in `sent`.
 * onTransactionFinished() turns that list into clean rows after a commit and drops it after a
 * rollback, so rows stay pending until the data is really stored. Updates and deletes find their
 * row by the original key values, and an update first compares the stored columns with those
 * originals. cancelUpdates() goes the other way and restores the rows from the same originals.
 */
#include "DataSetPrivate.h"

#include <QSet>
#include <QSqlRecord>

#include <cmath>

using namespace DataSetValues;

// Non-calculated fields that exist in the update table.
const QList<int> &DataSet::Private::writableFields()
{
    // Field indexes are kept after the first successful call. The flag is set last, so a missing
    // key field throws on the next call too instead of leaving a half-checked list in use.
    if (writableKnown)
        return writable;
    // The condition matches no row: only the column names of the result are wanted.
    QSqlQuery probe = liveConnection().exec(QStringLiteral("SELECT * FROM ") + q->m_updateTable
                                            + QStringLiteral(" WHERE 1 = 0"));
    const QSqlRecord record = probe.record();
    QSet<QString> columns;
    for (int i = 0; i < record.count(); ++i)
        columns.insert(key(record.fieldName(i)));
    writable.clear();
    for (const auto &f : q->m_fields)
        if (!f->isCalculated() && columns.contains(key(f->fieldName())))
            writable << f->index();
    for (const QString &k : q->m_keyFields)
        if (!q->findField(k))
            throw DatabaseError(QStringLiteral("Key field '%1' not found").arg(k));
    // Goes through `writable`, so it must come after the list is filled.
    readColumnRules();
    writableKnown = true;
    return writable;
}

// The declared rules of the table's columns (ColumnRules.h).
void DataSet::Private::readColumnRules()
{
    columnRules.clear();
    const TableColumns columns = TableColumns::read(liveConnection(), q->m_updateTable);
    for (int i : std::as_const(writable))
        if (const ColumnRule *rule = columns.rule(q->field(i)->fieldName()); rule && rule->kind != ColumnRule::Kind::Other)
            columnRules.insert(i, *rule);
}

// Refuses a value its column cannot take, naming the field.
void DataSet::Private::checkColumns(const QVector<QVariant> &values, const QVector<QVariant> *original)
{
    // Called for its side effect: the first call fills columnRules, which would otherwise be empty
    // here.
    writableFields();
    for (auto it = columnRules.cbegin(); it != columnRules.cend(); ++it) {
        const QVariant &v = values.value(it.key());
        // An unchanged value is not tested, so a row that already breaks a rule can still be saved
        // when another column is edited. Inserted rows pass no original and have each non-blank
        // value tested.
        if (isBlank(v) || (original && sameValue(it.key(), original->value(it.key()), v)))
            continue;
        const QString refusal = it.value().refusal(v);
        if (!refusal.isEmpty())
            throw InputRefused(QStringLiteral("“%1”%2，%3").arg(q->field(it.key())->displayLabel(), refusal,
                                                               it.value().kind == ColumnRule::Kind::Text
                                                                   ? QStringLiteral("请缩短后再保存！")
                                                                   : QStringLiteral("请改正后再保存！")));
    }
}

// Tests the rows about to be inserted or updated; deleted rows need no test. applyUpdates() runs
// this before it opens its own transaction, so a refusal leaves nothing to roll back.
void DataSet::Private::checkColumns()
{
    for (int r = 0; r < count(); ++r) {
        const Row &row = rows[size_t(r)];
        if (row.status == UpdateStatus::Inserted)
            checkColumns(cells.row(r), nullptr);
        else if (row.status == UpdateStatus::Modified)
            checkColumns(cells.row(r), &row.original);
    }
}

// Appends the key values to `values` without clearing it, so the caller must already have bound
// the placeholders that stand before the WHERE. The original values are used because the key
// itself may have been edited: changing 5 to 7 must still look for 5.
QString DataSet::Private::keyWhere(QVariantList &values, const QVector<QVariant> &original) const
{
    QStringList parts;
    for (const QString &k : q->m_keyFields) {
        const Field *f = q->fieldByName(k);
        parts << f->fieldName() + QStringLiteral(" = ?");
        values << original.value(f->index());
    }
    return parts.join(QStringLiteral(" AND "));
}

// Whether a stored value is still the one the row was read with. A
// column left empty on insert holds its default; numbers are stored to
// at most six decimals.
bool DataSet::Private::storedUnchanged(int index, const QVariant &original, const QVariant &stored) const
{
    const Field *f = q->field(index);
    const QVariant a = f->convert(original);
    const QVariant b = f->convert(stored);
    // One side blank still counts as unchanged when the other is empty text or a number that is
    // zero to six decimals: a row inserted with a blank amount may hold the default 0. A date
    // against a blank is a change, since it does not read as a number.
    if (isBlank(a) || isBlank(b)) {
        const QVariant other = isBlank(a) ? b : a;
        if (isBlank(other))
            return true;
        if (other.typeId() == QMetaType::QString)
            return other.toString().trimmed().isEmpty();
        bool number = false;
        const double v = other.toDouble(&number);
        return number && std::abs(v) < 5e-7;
    }
    switch (f->dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer:
        // Half a unit of the sixth decimal: 1.2 and 1.2000004 count as equal, 1.2 and 1.200001 do
        // not.
        return std::abs(a.toDouble() - b.toDouble()) < 5e-7;
    case FieldType::DateTime:
        // Compared to the whole second, so fractions of a second kept by only one side are no
        // change.
        return a.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
               == b.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FieldType::String:
    case FieldType::Unknown: {
        bool na = false;
        bool nb = false;
        const double da = a.toDouble(&na);
        const double db = b.toDouble(&nb);
        // Only values that are not text are compared as numbers; the texts "1" and "1.0" stay
        // different.
        if (na && nb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
            return std::abs(da - db) < 5e-7;
        QString sa = a.toString();
        QString sb = b.toString();
        // Trailing spaces are ignored, since a fixed-width CHAR column may return its text padded.
        while (sa.endsWith(QLatin1Char(' ')))
            sa.chop(1);
        while (sb.endsWith(QLatin1Char(' ')))
            sb.chop(1);
        return sa == sb;
    }
    default:
        return a == b;
    }
}

// Re-reads the stored row under its write lock and refuses the write
// when another workstation changed one of the columns about to be
// written, or deleted the row: its change would silently be lost.
void DataSet::Private::checkNotChangedMeanwhile(Writer &w, const QVector<QVariant> &original, const QList<int> &columns)
{
    QStringList names;
    for (int i : columns)
        names << q->field(i)->fieldName();
    // With no columns to compare, the key column keeps the SELECT valid and only the row's
    // existence is tested.
    if (names.isEmpty())
        names << q->m_keyFields.first();
    QVariantList bound;
    const QString where = keyWhere(bound, original);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(names.join(QStringLiteral(", ")), q->m_updateTable, where);
    // The lock lasts until the transaction ends, so nobody can change the row between this
    // comparison and the UPDATE. SQLite has no such clause.
    if (w.conn.isPostgres())
        sql += QStringLiteral(" FOR UPDATE");
    QSqlQuery &stored = w.run(sql, bound);
    if (!stored.next())
        throw ConcurrentChangeError();
    // Read as the row was read: at the column's scale.
    const QList<int> scales = SqlConnection::numericScales(stored);
    // Result column k belongs to columns[k], because the names were listed in that order.
    for (int k = 0; k < columns.size(); ++k)
        if (!storedUnchanged(columns[k], original.value(columns[k]),
                             SqlConnection::exactNumber(stored.value(k), scales.value(k, SqlConnection::NotNumeric))))
            throw ConcurrentChangeError();
    stored.finish();
}

// Decides whether the user changed a value. It is stricter than storedUnchanged(): blank against 0
// differs here, so clearing a zero is written as a change.
bool DataSet::Private::sameValue(int index, const QVariant &a, const QVariant &b) const
{
    if (isBlank(a) || isBlank(b))
        return isBlank(a) == isBlank(b);
    const Field *f = q->field(index);
    return f->convert(a) == f->convert(b);
}

// Blank columns are left out of the statement, not written as NULL, so the database fills in their
// defaults.
void DataSet::Private::writeInsert(Writer &w, const QVector<QVariant> &values)
{
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (int i : writableFields()) {
        if (isBlank(values.value(i)))
            continue;
        names << q->field(i)->fieldName();
        marks << QStringLiteral("?");
        bound << storedForm(q->field(i), values[i]);
    }
    // An empty column list is not valid SQL in PostgreSQL or SQLite, so a wholly blank row takes
    // the DEFAULT VALUES form.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q->m_updateTable)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(q->m_updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    w.run(sql, bound);
}

// Writes only the columns whose value differs from the stored one.
void DataSet::Private::writeUpdate(Writer &w, const QVector<QVariant> &original, const QVector<QVariant> &values)
{
    QStringList sets;
    QVariantList bound;
    QList<int> written;
    for (int i : writableFields()) {
        if (sameValue(i, original.value(i), values.value(i)))
            continue;
        sets << q->field(i)->fieldName() + QStringLiteral(" = ?");
        bound << storedForm(q->field(i), values.value(i));
        written << i;
    }
    // Edits that ended at the original values need no statement. applyUpdates() still lists the
    // row as sent, so it becomes clean on commit.
    if (sets.isEmpty())
        return;
    checkNotChangedMeanwhile(w, original, written);
    // Must follow the loop above: the key values are bound after the SET values, in the order of
    // the question marks.
    const QString where = keyWhere(bound, original);
    checkAffected(w.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(q->m_updateTable, sets.join(QStringLiteral(", ")), where),
                        bound));
}

// Deletes by the original key alone; the other columns are not compared with the stored row first,
// as they are for an update.
void DataSet::Private::writeDelete(Writer &w, const QVector<QVariant> &original)
{
    // Only the check that the key fields exist is wanted here; the list itself is not used.
    writableFields();
    QVariantList bound;
    const QString where = keyWhere(bound, original);
    checkAffected(w.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(q->m_updateTable, where), bound));
}

// An empty `sent` means the finished transaction carried none of this set's rows. After a rollback
// the rows keep their pending status and can be sent again.
void DataSet::Private::onTransactionFinished(bool committed)
{
    if (sent.empty())
        return;
    if (committed)
        markSentClean();
    sent.clear();
    if (linkStale && !wouldLoseChanges()) {
        try {
            followMaster(Link::Follow);
        } catch (...) {
            // Runs inside a signal emission: the next move re-links.
        }
    }
}

// The sent rows are now stored. A row changed again after the send
// stays pending, measured against what was sent.
void DataSet::Private::markSentClean()
{
    // Positions by row id. They stay valid through the loop because it only appends to `deleted`;
    // the erase waits until the end.
    QHash<qint64, int> deletedAt;
    for (int i = 0; i < int(deleted.size()); ++i)
        deletedAt.insert(deleted[size_t(i)].id, i);
    QSet<qint64> gone;
    for (const Sent &s : sent) {
        if (s.status == UpdateStatus::Deleted) {
            gone.insert(s.id);
            continue;
        }
        const int pos = position(s.id);
        if (pos >= 0) {
            Row &row = rows[size_t(pos)];
            // An equal version means the row was not touched since it was sent.
            if (row.version == s.version) {
                setStatus(row, UpdateStatus::Unmodified);
                row.original.clear();
            } else {
                // Also turns a sent insert that was edited again into a modification, so the next
                // send is an UPDATE and not a second INSERT. The sent values become the original
                // because the database now holds them, key included.
                setStatus(row, UpdateStatus::Modified);
                row.original = s.values;
            }
        } else if (deletedAt.contains(s.id)) {
            // The row was deleted locally after its change was sent; the coming DELETE must look
            // for the key as it was sent.
            deleted[size_t(deletedAt.value(s.id))].original = s.values;
        } else {
            // An inserted row dropped locally after it was sent.
            Gone row;
            // The row now exists in the database, so dropping it locally has to become a pending
            // delete.
            row.values = s.values;
            row.original = s.values;
            row.id = s.id;
            row.status = UpdateStatus::Deleted;
            deleted.push_back(std::move(row));
        }
    }
    if (!gone.isEmpty())
        deleted.erase(std::remove_if(deleted.begin(), deleted.end(),
                                     [&](const Gone &r) { return gone.contains(r.id); }),
                      deleted.end());
}

// --- cached updates ---------------------------------------------------------

bool DataSet::hasPendingUpdates() const
{
    // Deleted rows live in their own list outside `rows`, so pendingRows does not cover them.
    return d->pendingRows > 0 || !d->deleted.empty();
}

int DataSet::pendingUpdateCount() const
{
    return d->pendingRows + int(d->deleted.size());
}

UpdateStatus DataSet::updateStatus() const
{
    if (m_current < 0 || m_current >= recordCount())
        return UpdateStatus::Unmodified;
    // A new row not yet posted counts as inserted, whatever the row under the cursor says.
    if (d->newRow)
        return UpdateStatus::Inserted;
    return d->rows[size_t(m_current)].status;
}

void DataSet::applyUpdates()
{
    d->checkActive();
    // Posting first puts the open edit among the pending rows, so the test below sees it.
    if (isEditing())
        post();
    if (!hasPendingUpdates())
        return;
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("Cannot apply changes: the dataset has no update table"));
    SqlConnection &conn = d->liveConnection();
    d->checkColumns();
    // Inside a caller's transaction nothing is committed or rolled back here, and the rows stay
    // pending until that transaction finishes.
    const bool own = !conn.inTransaction();
    std::vector<Private::Sent> sent;
    sent.reserve(size_t(pendingUpdateCount()));
    if (own)
        conn.beginTransaction();
    try {
        Private::Writer writer{conn};
        // Deletes go first and inserts last, so a key freed by a deleted or changed row can be
        // taken again in the same send.
        for (const auto &row : d->deleted) {
            d->writeDelete(writer, row.original);
            sent.push_back({row.id, UpdateStatus::Deleted, row.version, row.original});
        }
        for (int r = 0; r < d->count(); ++r) {
            const auto &row = d->rows[size_t(r)];
            if (row.status == UpdateStatus::Modified) {
                const QVector<QVariant> values = d->cells.row(r);
                d->writeUpdate(writer, row.original, values);
                sent.push_back({row.id, row.status, row.version, values});
            }
        }
        for (int r = 0; r < d->count(); ++r) {
            const auto &row = d->rows[size_t(r)];
            if (row.status == UpdateStatus::Inserted) {
                const QVector<QVariant> values = d->cells.row(r);
                d->writeInsert(writer, values);
                sent.push_back({row.id, row.status, row.version, values});
            }
        }
    } catch (...) {
        // Cleared before the rollback, so onTransactionFinished() finds nothing to settle.
        d->sent.clear();
        if (own)
            conn.rollback();
        throw;
    }
    // A re-send in the same transaction replaces what was sent before.
    d->sent = std::move(sent);
    // `sent` must be in place before the commit, since onTransactionFinished() reads it to mark
    // the rows clean.
    if (own)
        conn.commit();
}

// Deleted and modified rows give the value they had before the change, inserted rows their current
// one. An unknown field or a closed set gives an empty list.
QList<QPair<UpdateStatus, QVariant>> DataSet::pendingValues(const QString &name) const
{
    QList<QPair<UpdateStatus, QVariant>> out;
    const Field *f = findField(name);
    if (!f || !isActive())
        return out;
    const int i = f->index();
    for (const auto &row : d->deleted)
        out.append({UpdateStatus::Deleted, row.original.value(i)});
    for (int r = 0; r < recordCount(); ++r) {
        const auto &row = d->rows[size_t(r)];
        if (row.status == UpdateStatus::Modified)
            out.append({UpdateStatus::Modified, row.original.value(i)});
        else if (row.status == UpdateStatus::Inserted)
            out.append({UpdateStatus::Inserted, rowValue(r, i)});
    }
    return out;
}

void DataSet::cancelUpdates()
{
    d->checkActive();
    cancel();
    // Runs from the end, so removing a row does not shift those still to be visited.
    for (int r = recordCount() - 1; r >= 0; --r) {
        Private::Row &row = d->rows[size_t(r)];
        if (row.status == UpdateStatus::Inserted) {
            d->rows.erase(d->rows.begin() + r);
            d->cells.removeRow(r);
        } else if (row.status == UpdateStatus::Modified) {
            d->cells.setRow(r, row.original);
            row.original.clear();
            row.status = UpdateStatus::Unmodified;
            ++row.version;
            // The original has replaced the whole row, so its calculated fields are worked out
            // again.
            d->runCalc(r);
        }
    }
    const bool restored = !d->deleted.empty();
    for (auto &gone : d->deleted) {
        Private::Row row;
        row.id = gone.id;
        row.version = gone.version;
        row.status = UpdateStatus::Unmodified;
        d->rows.push_back(std::move(row));
        d->cells.appendRow(gone.original);
        d->runCalc(d->count() - 1);
    }
    d->deleted.clear();
    if (restored) {
        // Restored rows were appended at the end and go back to their place by id. With ids 1, 3
        // and a restored 2, `order` becomes 0, 2, 1. Rows and cells take the same order, or
        // statuses would end up beside another row's values.
        std::vector<int> order(d->rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return d->rows[size_t(a)].id < d->rows[size_t(b)].id; });
        std::vector<Private::Row> sorted;
        sorted.reserve(order.size());
        for (int i : order)
            sorted.push_back(std::move(d->rows[size_t(i)]));
        d->rows = std::move(sorted);
        d->cells.reorder(order);
    }
    // The loops above set statuses directly, so the count is reset here in one step.
    d->pendingRows = 0;
    d->sent.clear();
    // Row numbers may have changed, so look-ups by position or key must be built anew before use.
    d->positionsDirty = true;
    d->keyIndexes.clear();
    d->placeCursor(m_current);
    d->emitReset();
    d->linkStale = false;
    d->relinkDetails(Private::Link::Follow);
    if (DataSet *m = d->masterSet(); m && m->isActive())
        d->followMaster(Private::Link::Follow);
}
