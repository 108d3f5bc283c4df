/*
 * Splits an upgrade script into batches and runs them in order up to the first failure. The
 * outcome carries what a caller needs to report the failed batch.
 */
#include "UpgradeScript.h"

#include "Schema.h"
#include "platform/Exceptions.h"

namespace UpgradeScript {

QStringList batches(const QString &script)
{
    QStringList lines = script.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    QStringList result;
    if (lines.isEmpty())
        return result;
    QString batch = lines.first();
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].contains(endFlag())) {
            if (!batch.trimmed().isEmpty())
                result << batch;
            batch.clear();
        } else {
            batch += QStringLiteral("\r\n") + lines[i];
        }
    }
    return result;
}

Outcome run(SqlConnection &connection, const QStringList &batches)
{
    Outcome outcome;
    for (int i = 0; i < batches.size(); ++i) {
        try {
            QString text = batches[i];
            // Only the copy that runs gets bare line feeds; the outcome reports the batch with its
            // CR LF.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            Schema::runScript(connection, text);
        } catch (const Exception &e) {
            outcome.failedBatch = i;
            outcome.batchText = batches[i];
            outcome.error = e.message();
            return outcome;
        }
        // Skipped on failure, so if the third batch fails, batchesRun and failedBatch are both 2.
        ++outcome.batchesRun;
    }
    return outcome;
}

} // namespace UpgradeScript
