/*
 * Sets up a dataset, reads its rows into memory and closes it again. Setting the SQL text turns
 * its named parameters into positional marks at once, and fetching binds the values in that order.
 * Opening first tries to read a part of the rows through a cursor on a second connection, and
 * otherwise takes them from fetch(). Rows left unread stay behind d->stream, which fetchMore()
 * drains into the same cell store; without a stream there is nothing more to read. The text, the
 * connection and the calculated fields can change only while the dataset is closed.
 */
#include "DataSetPrivate.h"

#include "BulkRead.h"

#include <QScopeGuard>

#include <limits>

using namespace DataSetValues;

// ---------------------------------------------------------------------------
// DataSet

DataSet::DataSet(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
}

DataSet::DataSet(SqlConnection *connection, const QString &sql, QObject *parent)
    : DataSet(parent)
{
    setConnection(connection);
    setSql(sql);
}

DataSet::~DataSet()
{
    if (d->master)
        d->master->m_details.removeAll(QPointer<DataSet>(this));
    // Ended by hand because d is destroyed before QObject drops its connections, and the handler
    // uses d.
    QObject::disconnect(d->transactionWatch);
}

void DataSet::setConnection(SqlConnection *connection)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot change the connection of an open dataset"));
    QObject::disconnect(d->transactionWatch);
    d->connection = connection;
    d->writableKnown = false;
    if (connection)
        d->transactionWatch = connect(connection, &SqlConnection::transactionFinished, this,
                                      [this](bool committed) { d->onTransactionFinished(committed); });
}

SqlConnection *DataSet::connection() const
{
    return d->connection;
}

void DataSet::setSql(const QString &sql)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot change the SQL text of an open dataset"));
    m_sql = sql;
    d->parseSql(sql);
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    const int i = d->findParam(name);
    // A name not known yet is kept, so values can be set before the text; parseSql() finds them
    // and leaves their values alone.
    if (i >= 0)
        d->params[i].value = value;
    else
        d->params.append({name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value});
}

QVariant DataSet::param(const QString &name) const
{
    const int i = d->findParam(name);
    return i >= 0 ? d->params[i].value : QVariant();
}

QStringList DataSet::paramNames() const
{
    QStringList out;
    for (const auto &p : d->params)
        if (d->paramOrder.contains(key(p.name)))
            out << p.name;
    return out;
}

void DataSet::setWriteMode(WriteMode mode)
{
    m_writeMode = mode;
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
    d->writableKnown = false;
}

bool DataSet::isReadOnly() const
{
    return d->readOnly.value_or(m_updateTable.isEmpty());
}

void DataSet::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

void DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    d->calcDefs.append({name, type, size});
}

void DataSet::addCalculatedDecimal(const QString &name, int scale)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    d->calcDefs.append({name, FieldType::Float, 0, std::clamp(scale, 0, int(Decimal::Scale))});
}

void DataSet::addCalculatedField(const CalculatedField &field, int size)
{
    if (field.scale >= 0 && field.type == FieldType::Float)
        addCalculatedDecimal(field.name, field.scale);
    else
        addCalculatedField(field.name, field.type, size);
}

void DataSet::setFieldType(const QString &name, FieldType type, int size)
{
    d->typeOverrides.insert(key(name), {type, size});
    d->keyIndexes.clear();
    if (Field *f = findField(name)) {
        f->m_type = type;
        f->m_size = size;
    }
}

void DataSet::setFieldScale(const QString &name, int scale)
{
    scale = std::clamp(scale, 0, int(Decimal::Scale));
    d->scaleOverrides.insert(key(name), scale);
    if (Field *f = findField(name); f && !f->isCalculated())
        f->m_scale = scale;
}

// --- life -------------------------------------------------------------------

RowSet DataSet::fetch()
{
    SqlConnection &conn = d->liveConnection();
    QSqlQuery query = conn.prepareExact(d->runSql);
    // Binding is by position: for A = :X OR B = :X AND C = :Y, paramOrder holds X twice, then Y,
    // so X is bound at 0 and 1 and Y at 2.
    for (int i = 0; i < d->paramOrder.size(); ++i)
        query.bindValue(i, conn.toDb(param(d->paramOrder[i])));
    conn.execPrepared(query);
    // Past the driver's per-value variants: reports read up to a month of
    // lines. A row that fails fails the whole read.
    return BulkRead::rest(query, int(d->calcDefs.size()), BulkRead::Into::Cells);
}

void DataSet::open()
{
    if (isActive())
        return;
    fire(beforeOpen);
    if (!d->openInParts()) {
        // firstWanted is set only around this read, and the guard clears it even when fetching
        // throws, so a later refresh() asks fetch() for every row.
        d->firstWanted = d->mayReadInParts() ? d->readAhead : 0;
        const auto wanted = qScopeGuard([this] { d->firstWanted = 0; });
        d->loadFirst(d->fetchRows());
    }
    d->opened();
}

int DataSet::firstRowsWanted() const
{
    return d->firstWanted;
}

bool DataSet::Private::mayReadInParts() const
{
    return readAhead > 0 && q->isReadOnly() && !master && !rowOrder && connection && connection->isOpen();
}

void DataSet::Private::loadFirst(RowSet &&set)
{
    // The rest and the types are taken out first, as loadRows() is given the set to consume. The
    // stream is kept only once the first rows are loaded.
    std::shared_ptr<RowStream> rest = std::move(set.rest);
    const QList<QMetaType::Type> types = set.types;
    loadRows(std::move(set));
    if (!rest)
        return;
    streamTypes = types;
    stream = std::move(rest);
    if (SqlConnection *reader = stream->connection())
        streamWatch = QObject::connect(reader, &SqlConnection::closing, q, [this] { dropStream(); });
}

bool DataSet::Private::openInParts()
{
    // This way runs the text itself and does not call fetch(), so a subclass with its own
    // meta-object, which may override fetch(), is left to the ordinary read.
    if (q->metaObject() != &DataSet::staticMetaObject || !mayReadInParts())
        return false;
    SqlConnection *reader = connection->readingConnection();
    if (!reader)
        return false;
    QVariantList values;
    for (const QString &name : std::as_const(paramOrder))
        values << q->param(name);
    std::unique_ptr<BulkCursor> cursor;
    RowSet set;
    try {
        QStringList wholeParams;
        QString whole = wholeSql.isEmpty() ? QString() : withPlaceholders(wholeSql, &wholeParams);
        // Taken only with its parameters where the text has them.
        if (wholeParams.size() != paramOrder.size())
            whole.clear();
        // Both texts are bound from the one value list, so a whole text with :TO, :FROM where the
        // other has :FROM, :TO is dropped and the cursor gets an empty one.
        for (qsizetype i = 0; i < wholeParams.size() && !whole.isEmpty(); ++i)
            if (key(wholeParams[i]) != paramOrder[i])
                whole.clear();
        cursor = std::make_unique<BulkCursor>(*reader, runSql, values, whole);
        set = cursor->first(readAhead, int(calcDefs.size()));
    } catch (const Exception &) {
        // What the second connection cannot run (a table only this one
        // sees) is read here, whole; a text that fails here too says why.
        return false;
    }
    // This stands outside the try, so an error while loading rows already fetched is passed on and
    // does not start a second read.
    streamTypes = set.types;
    loadRows(std::move(set));
    if (!cursor->atEnd()) {
        stream = std::move(cursor);
        // The rest is given up when the reading connection closes.
        streamWatch = QObject::connect(reader, &SqlConnection::closing, q, [this] { dropStream(); });
    }
    return true;
}

void DataSet::Private::dropStream()
{
    QObject::disconnect(streamWatch);
    stream.reset();
}

void DataSet::setReadAhead(int rows)
{
    d->readAhead = std::max(rows, 0);
}

int DataSet::readAhead() const
{
    return d->readAhead;
}

void DataSet::setWholeSql(const QString &sql)
{
    d->wholeSql = sql;
}

bool DataSet::allRead() const
{
    return !d->stream;
}

int DataSet::rowsRead() const
{
    return d->count();
}

void DataSet::fetchAll()
{
    // fetchMore() also returns false for a nested call, so a handler that lands here during a read
    // does not loop forever.
    while (fetchMore(std::numeric_limits<int>::max()))
        ;
}

bool DataSet::fetchMore(int rows)
{
    // readingPart keeps code run from here, such as a calculation handler asking for the row
    // count, from starting another read in the middle of this one. Done clears it on every way
    // out, a throw included.
    if (!d->stream || d->readingPart || rows <= 0)
        return false;
    d->readingPart = true;
    const struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{d->readingPart};
    const int from = d->count();
    bool left = false;
    try {
        left = d->stream->more(d->cells, rows);
    } catch (...) {
        d->dropStream();
        throw;
    }
    const int to = d->cells.rowCount();
    d->retype(d->stream->shownTypes());
    if (!left)
        d->dropStream();
    if (to <= from)
        return left;
    // With 100 rows held and 50 more read, from is 100 and to is 150, so rows 100 to 149 are
    // announced. This goes out before d->rows grows, as models need.
    if (!d->quiet())
        Q_EMIT aboutToAppendRows(from, to - 1);
    d->rows.resize(size_t(to));
    for (int r = from; r < to; ++r)
        d->rows[size_t(r)].id = d->nextId++;
    d->positionsDirty = true;
    d->keyIndexes.clear();
    try {
        if (!d->calcColumnsOnly)
            for (int r = from; r < to; ++r)
                d->runCalc(r);
        // Column figures now cover just the new rows; the mark goes back to 0 afterwards, on
        // failure too. The failure path also sends rowsAppended(), since a listener told of coming
        // rows must hear the end.
        d->columnFrom = from;
        d->runCalcColumns();
    } catch (...) {
        d->columnFrom = 0;
        if (!d->quiet())
            Q_EMIT rowsAppended();
        throw;
    }
    d->columnFrom = 0;
    if (!d->quiet())
        Q_EMIT rowsAppended();
    return left;
}

bool DataSet::openFrom(const DataSet &source)
{
    const Private &o = *source.d;
    const auto sameParams = [&] {
        if (d->params.size() != o.params.size())
            return false;
        for (int i = 0; i < d->params.size(); ++i)
            if (d->params[i].name != o.params[i].name || d->params[i].value != o.params[i].value)
                return false;
        return true;
    };
    const auto sameCalculated = [&] {
        if (d->calcDefs.size() != o.calcDefs.size())
            return false;
        for (int i = 0; i < d->calcDefs.size(); ++i)
            if (key(d->calcDefs[i].name) != key(o.calcDefs[i].name) || d->calcDefs[i].type != o.calcDefs[i].type
                || d->calcDefs[i].size != o.calcDefs[i].size || d->calcDefs[i].scale != o.calcDefs[i].scale)
                return false;
        return true;
    };
    // Parameters and calculated fields are compared place by place. A refusal comes before
    // anything is changed or any event fired, so the caller can still call open().
    if (isActive() || &source == this || !source.isActive() || source.isEditing() || source.hasPendingUpdates()
        || m_sql != source.m_sql || d->typeOverrides != o.typeOverrides || d->scaleOverrides != o.scaleOverrides || d->master || o.master || !sameParams()
        || !sameCalculated())
        return false;
    fire(beforeOpen);
    QList<Private::FieldSpec> stored;
    for (const auto &f : source.m_fields)
        if (!f->isCalculated())
            stored.append({f->fieldName(), f->dataType(), f->size()});
    d->makeFields(stored);
    // The specs above carry name, type and size, so the scales are copied separately. Index c
    // means the same field on both sides, as stored and calculated fields agree.
    for (size_t c = 0; c < m_fields.size(); ++c)
        m_fields[c]->m_scale = source.m_fields[c]->m_scale;
    d->clearRows();
    d->cells = o.cells;             // shared until one side changes it
    d->rows.reserve(o.rows.size());
    for (size_t r = 0; r < o.rows.size(); ++r) {
        Private::Row row;
        row.id = d->nextId++;
        d->rows.push_back(std::move(row));
    }
    d->opened();
    return true;
}

void DataSet::close()
{
    if (!isActive())
        return;
    fire(beforeClose);
    // The state changes before the rows go, so listeners of the reset find the dataset closed. A
    // beforeClose handler that throws leaves it open with its rows.
    m_state = DataSetState::Inactive;
    d->dropStream();
    d->clearRows();
    d->placeCursor(-1);
    d->emitReset();
    d->relinkDetails(Private::Link::Drop);
    fire(afterClose);
}

void DataSet::refresh()
{
    d->checkActive();
    if (isEditing())
        post();
    if (hasPendingUpdates())
        throw DatabaseError(QStringLiteral("Cannot refresh a dataset with unsaved changes"));
    // The key values are taken before the reload, while the fields still read the old current row.
    QVariantList keys;
    for (const QString &k : m_keyFields)
        if (Field *f = findField(k))
            keys << f->value();
    const int oldRow = m_current;
    d->dropStream();
    d->loadFirst(d->fetchRows());
    // The old row number is the fallback. If every key field is present, the keyed row is looked
    // for: key 42 at row 5 before and at row 7 now puts the cursor on 7.
    d->placeCursor(oldRow);
    if (!keys.isEmpty() && keys.size() == m_keyFields.size() && !isEmpty()) {
        for (int r = 0; r < recordCount(); ++r) {
            bool match = true;
            for (int k = 0; k < keys.size() && match; ++k)
                match = rowValue(r, fieldByName(m_keyFields[k])->index()) == keys[k];
            if (match) {
                m_current = r;
                break;
            }
        }
    }
    d->emitReset();
    d->relinkDetails(Private::Link::Follow);
    fire(afterRefresh);
}

void DataSet::Private::parseSql(const QString &sql)
{
    paramOrder.clear();
    // The whole text stood for the former SQL, so setWholeSql() has to be called after setSql().
    wholeSql.clear();
    QStringList names;
    runSql = withPlaceholders(sql, &names);
    for (const QString &name : std::as_const(names)) {
        paramOrder << key(name);
        if (findParam(name) < 0)
            params.append({name, QVariant()});
    }
}

// Quoted text and casts pass through unchanged: D = :DAY AND T = 'a:b' AND N::int > :DAY becomes D
// = ? AND T = 'a:b' AND N::int > ?, with DAY listed twice in names.
QString DataSet::Private::withPlaceholders(const QString &sql, QStringList *names)
{
    QString runSql;
    runSql.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote inside a literal ends one piece and starts the next, which copies the
        // same. For an unclosed quote, min() stops the copy at the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            runSql += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        // Both colons are taken together, or the second one in N::int would start a parameter
        // named int.
        if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            runSql += QStringLiteral("::");
            i += 2;
            continue;
        }
        // A digit after the colon starts no name, so 12:30 is copied as it stands.
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            *names << sql.mid(i + 1, j - i - 1);
            runSql += QLatin1Char('?');
            i = j;
            continue;
        }
        runSql += c;
        ++i;
    }
    return runSql;
}

int DataSet::Private::findParam(const QString &name) const
{
    QString n = name;
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    for (int i = 0; i < params.size(); ++i)
        if (params[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
