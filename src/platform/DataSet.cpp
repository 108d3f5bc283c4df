// placeholder: replaced by the dataset implementation
#include "DataSet.h"
struct DataSet::Private {};
DataSet::DataSet(QObject *parent) : QObject(parent) {}
DataSet::~DataSet() = default;
RowSet DataSet::fetch() { return {}; }
DataSource::DataSource(QObject *parent) : QObject(parent) {}
DataSource::~DataSource() = default;
