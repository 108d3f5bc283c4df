/*
 * Presents a dataset to Qt item views by turning the dataset's change signals into the calls the
 * model protocol asks for. setDataSet() wires the signals; m_columns and m_rows hold the layout
 * the views were last told of, and the row count changes only between a begin and an end call.
 * Reading goes from a model column through fieldAt() to the field's own index in the dataset.
 * Writing moves the dataset's cursor first, so an edit in a view is an edit of the dataset's
 * current row.
 */
#include "DataSetModel.h"

#include "DataSet.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(DataSet *dataSet)
{
    // The lambdas below are connected with this model as context, so one call drops them all. A
    // dataset left connected would go on changing m_rows for rows the views no longer show.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        // The same rows again (controls enabled after a walk, a recalculation):
        // cells change, the layout does not, so views keep their current
        // cell and an open editor.
        connect(dataSet, &DataSet::rowsReset, this, [this] {
            const QList<Field *> columns = m_columns;
            rebuildColumns();
            const int rows = m_dataSet && m_dataSet->isActive() ? m_dataSet->rowsRead() : 0;
            if (m_columns != columns || rows != m_rows || rows == 0) {
                // The old columns go back first, because reset() has to announce the change before
                // columnCount() shows it. An empty set takes this way too, as it has no last cell
                // to name in dataChanged().
                m_columns = columns;
                reset();
                return;
            }
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, int(m_columns.size()) - 1));
        });
        connect(dataSet, &DataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
        connect(dataSet, &DataSet::rowInserted, this, [this] {
            // Counted here and not in the handler above, so rowCount() still gives the old number
            // while beginInsertRows() runs.
            ++m_rows;
            endInsertRows();
        });
        connect(dataSet, &DataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
        connect(dataSet, &DataSet::rowRemoved, this, [this] {
            --m_rows;
            endRemoveRows();
        });
        connect(dataSet, &DataSet::aboutToAppendRows, this,
                [this](int first, int last) { beginInsertRows({}, first, last); });
        connect(dataSet, &DataSet::rowsAppended, this, [this] {
            m_rows = m_dataSet ? m_dataSet->rowsRead() : 0;
            endInsertRows();
        });
        connect(dataSet, &DataSet::rowChanged, this, &DataSetModel::rowUpdated);
        // The QPointer is already null when destroyed() is emitted, so this reset leaves no rows
        // and no pointers to deleted fields.
        connect(dataSet, &DataSet::destroyed, this, &DataSetModel::reset);
    }
    reset();
}

void DataSetModel::setColumns(const QStringList &names)
{
    m_names = names;
    reset();
}

Field *DataSetModel::fieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

void DataSetModel::reset()
{
    beginResetModel();
    rebuildColumns();
    // The rows read so far: a dataset read in parts tells of the others
    // as they come.
    m_rows = m_dataSet && m_dataSet->isActive() ? m_dataSet->rowsRead() : 0;
    endResetModel();
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    if (m_names.isEmpty()) {
        for (Field *f : m_dataSet->fields())
            if (f->isVisible())
                m_columns << f;
        return;
    }
    // A name without a field is skipped and later ones move up: with A, X, B and no field X, B is
    // column 1.
    for (const QString &name : std::as_const(m_names))
        if (Field *f = m_dataSet->findField(name))
            m_columns << f;
}

void DataSetModel::rowUpdated(int row)
{
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    Field *f = fieldAt(index.column());
    if (!f || !m_dataSet || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->rowDisplayText(index.row(), f->index());
    case Qt::EditRole:
        return m_dataSet->rowValue(index.row(), f->index());
    case Qt::TextAlignmentRole:
        switch (f->dataType()) {
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    Field *f = fieldAt(section);
    return f ? QVariant(f->displayLabel()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    Field *f = fieldAt(index.column());
    if (f && m_dataSet && !m_dataSet->isReadOnly() && !f->isReadOnly() && !f->isCalculated())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !m_dataSet || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Views call this from event handlers: report, never throw.
    try {
        // The order matters: setRecNo() posts an edit open on another row, then edit() opens this
        // one, and only then can the value be set. A throw at one of these steps ends in
        // editFailed().
        if (index.row() != m_dataSet->recNo())
            m_dataSet->setRecNo(index.row());
        m_dataSet->edit();
        f->setValue(value);
        return true;
    } catch (const Exception &e) {
        Q_EMIT editFailed(e.message());
    } catch (const std::exception &e) {
        Q_EMIT editFailed(QString::fromUtf8(e.what()));
    }
    return false;
}
