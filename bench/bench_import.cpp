// The Excel import of steel items as the user runs it: a workbook of
// NORVIK_IMPORT_ROWS rows (default 65 000, the most a worksheet of the
// format holds after its column names) read and paired by name (下一步 on
// page 1 and 默认匹配), checked (下一步 on page 2) and added (完成), on an
// empty account set, offscreen. SQLite, and PostgreSQL when NORVIK_PG holds
// libpq options. The counters give rows per second for the whole road and
// the milliseconds of each step.
#include "../tests/framework/XlsTestWriter.h"
#include "BenchAccountSet.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/UformDatainto.h"
#include "platform/DialogService.h"
#include "platform/HugePages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

int importRows()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("NORVIK_IMPORT_ROWS", &ok);
    return ok && n > 0 ? n : 65000;
}

// Answers every box with its default and keeps the last text.
struct QuietDialogs : DialogService
{
    QString last;
    DialogButton show(const DialogRequest &request) override
    {
        last = request.text;
        return request.defaultButton;
    }
};

// Nine columns as a goods list is kept: code, name, size, category, unit,
// rate, material, origin, note.
QString workbook(const QString &dir, int rows)
{
    QList<QVariantList> sheet{{QStringLiteral("钢材编号"), QStringLiteral("钢材名称"), QStringLiteral("钢材规格"),
                               QStringLiteral("钢材类别编号"), QStringLiteral("数量单位"), QStringLiteral("理算系数"),
                               QStringLiteral("钢材材质"), QStringLiteral("钢材产地"), QStringLiteral("备注")}};
    const QStringList names{QStringLiteral("圆钢"), QStringLiteral("角钢"), QStringLiteral("槽钢"), QStringLiteral("工字钢"),
                            QStringLiteral("螺纹钢")};
    for (int r = 0; r < rows; ++r)
        sheet << QVariantList{QStringLiteral("IMP%1").arg(r, 6, 10, QLatin1Char('0')), names[r % names.size()],
                              QStringLiteral("Φ%1").arg(6 + r % 40), QStringLiteral("01"), QStringLiteral("支"),
                              1.5 + (r % 100) * 0.125, QStringLiteral("Q235"), QStringLiteral("鞍钢"),
                              QStringLiteral("第%1批").arg(r / 1000 + 1)};
    const QString path = dir + QStringLiteral("/import.xls");
    XlsTestWriter::save(path, QStringLiteral("Sheet1"), sheet);
    return path;
}

void importGoods(benchmark::State &state, SqlEngine engine)
{
    BenchAccountSet books(engine, "import");
    books.conn->exec(QStringLiteral("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('01', '圆钢', '00', '圆钢')"));
    const int rows = importRows();
    const QString file = workbook(books.dir.path(), rows);
    GlobalScope global;
    QuietDialogs dialogs;
    DialogService::setInstance(&dialogs);
    auto data = std::make_unique<TDmData>();
    data->ZembricADOSecurity1.LinkStr = books.params.toLinkString();
    data->ConnectDatabase();

    double readMs = 0, checkMs = 0, addMs = 0;
    int added = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TformDatainto wizard;
        wizard.edFile->setText(file);
        wizard.rbGoods->setChecked(true);
        wizard.btnNext->click();
        wizard.btnDefault->click();
        readMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        wizard.btnNext->click();
        checkMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        wizard.btnNext->click();
        addMs += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        added = books.conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt();
        books.conn->exec(QStringLiteral("DELETE FROM GOODS"));
        state.ResumeTiming();
    }
    DialogService::setInstance(nullptr);
    if (added != rows)
        state.SkipWithError(("rows added: " + QString::number(added) + "; " + dialogs.last).toStdString().c_str());
    const double n = double(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(double(rows) * n, benchmark::Counter::kIsRate);
    state.counters["read+pair ms"] = readMs / n;
    state.counters["check ms"] = checkMs / n;
    state.counters["add ms"] = addMs / n;
}

void registerFor(SqlEngine engine, const QString &suffix)
{
    benchmark::RegisterBenchmark(("Import/goods" + QString::number(importRows()) + "Rows/" + suffix).toStdString().c_str(),
                                 importGoods, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    HugePages::restartIfWanted(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installProcedures();
    registerFor(SqlEngine::SQLite, QStringLiteral("SQLite"));
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, QStringLiteral("PostgreSQL"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
