#pragma once

#include <QString>
#include <QStringList>

class SqlConnection;

// The account set's upgrade script: SQL text in batches, each closed by a
// line that contains the end flag. Lines after the last flag line belong to
// no batch and never run.
namespace UpgradeScript {

inline QString endFlag() { return QStringLiteral("----------ENDFLAG"); }

// The batches in order. The first line opens the first batch; every later
// line is joined with CR LF, so each batch after the first starts with a
// line break. Batches holding nothing but blanks are left out.
QStringList batches(const QString &script);

struct Outcome
{
    int batchesRun = 0;         // batches committed
    int failedBatch = -1;       // 0-based index of the batch that failed, -1 when none
    QString batchText;          // the failed batch as written
    QString error;              // the database's message
    bool succeeded() const { return failedBatch < 0; }
};

// Runs the batches in order, each in a transaction of its own; the first
// that fails is rolled back and ends the run. Batches before it stay.
Outcome run(SqlConnection &connection, const QStringList &batches);

} // namespace UpgradeScript
