/*
 * Takes an export from the save dialog to the finished file. A target becomes a path the user has
 * agreed to, then a writer streams the rows into a temporary file that takes over that path on
 * commit. exportDataGrid() turns a grid into a GridExport and passes it to exportGrid(), which
 * asks for the path before it resolves columns or reads rows, so a cancelled dialog costs nothing.
 * Questions and failures go through DialogService::instance().
 */
#include "ExportFile.h"

#include "DataGrid.h"
#include "DataSet.h"
#include "DialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace {

QString boxCaption(const QString &caption)
{
    return caption.isEmpty() ? DialogService::defaultCaption() : caption;
}

DialogButton ask(const QString &caption, const QString &text, QList<DialogButton> buttons,
                 DialogButton defaultButton)
{
    DialogRequest r;
    r.icon = DialogIcon::Information;
    r.caption = boxCaption(caption);
    r.text = text;
    r.buttons = std::move(buttons);
    r.defaultButton = defaultButton;
    return DialogService::instance().show(r);
}

} // namespace

QString gridExportFilter()
{
    return QStringLiteral("execl file|*.xls|html file|*.html");
}

QString dictionaryExportFilter()
{
    return QStringLiteral("[*.xls]|*.xls|[*.html]|*.html");
}

QString exportFileName(const QString &title, const QDate &day)
{
    return title + QString::number(day.year()) + QString::number(day.month()) + QString::number(day.day());
}

QString chooseExportFile(const ExportTarget &target)
{
    SaveFileRequest request;
    request.caption = QStringLiteral("保存文件");
    request.filter = target.filter;
    request.defaultSuffix = target.defaultSuffix;
    request.fileName = exportFileName(target.title, target.day);
    QString path = DialogService::instance().saveFileName(request);
    if (path.isEmpty())
        return QString();
    if (!target.forcedSuffix.isEmpty()) {
        // completeBaseName() drops only the last extension: with "html" forced, "stock.a.xls"
        // becomes "stock.a.html" and a bare "stock" becomes "stock.html".
        const QFileInfo info(path);
        path = QDir(info.path()).filePath(info.completeBaseName() + QLatin1Char('.') + target.forcedSuffix);
    }
    // Tested after the extension is forced, because the dialog may have returned a different name
    // from the one written.
    if (QFileInfo::exists(path)) {
        const QString question = path + QStringLiteral("已经存在") + QLatin1Char('\n') + QStringLiteral("确认要替换吗？");
        // Only Yes goes on; closing the box gives Cancel or None and counts as No.
        if (ask(target.caption, question, {DialogButton::Yes, DialogButton::No}, DialogButton::No) != DialogButton::Yes)
            return QString();
    }
    return path;
}

bool writeExportFile(const QString &path, const QByteArray &bytes, const QString &caption)
{
    return writeExportFile(path, [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); }, caption);
}

bool writeExportFile(const QString &path, const std::function<bool(QIODevice &)> &write, const QString &caption)
{
    QSaveFile file(path);
    // Only the finished file replaces the old one.
    file.setDirectWriteFallback(false);
    bool cancelled = false;
    if (file.open(QIODevice::WriteOnly)) {
        const bool written = write(file);
        // Must be read before cancelWriting(), which sets an error of its own. A false with no
        // file error means the writer stopped by choice; a failed write has set one and gets the
        // other message.
        cancelled = !written && file.error() == QFileDevice::NoError;
        if (written && file.commit())
            return true;
    }
    file.cancelWriting();
    if (cancelled) {
        ask(caption, QStringLiteral("导出已取消，文件没有写入。"), {DialogButton::Ok}, DialogButton::Ok);
        return false;
    }
    ask(caption,
        QStringLiteral("不能对该文件操作！") + QLatin1Char('\n') + QStringLiteral("请检查该文件是否被其它程序打开或者是系统错误！"),
        {DialogButton::Ok}, DialogButton::Ok);
    return false;
}

bool exportGrid(const GridExport &request)
{
    const QString path = chooseExportFile(request.target);
    if (path.isEmpty())
        return false;
    const QList<ExportColumn> columns = exportColumns(request.dataSet, request.columns);
    return writeExportFile(
        path,
        [&](QIODevice &out) {
            // Both writers return false when the progress callback does, or when the device takes
            // fewer bytes than given. An inactive data set still yields a file, holding the
            // captions alone.
            return request.format == GridExportFormat::Html
                ? writeHtmlTable(out, request.dataSet, columns, request.target.title, request.progress, request.total)
                : writeSylk(out, request.dataSet, columns, request.progress, request.total);
        },
        request.target.caption);
}

bool exportDataGrid(const DataGrid &grid, const QString &title, GridExportFormat format, const ExportProgress &progress,
                    int total)
{
    GridExport request;
    request.dataSet = grid.dataSet();
    request.format = format;
    request.progress = progress;
    request.total = total;
    request.target.title = title;
    request.target.filter = gridExportFilter();
    request.target.defaultSuffix = QStringLiteral("xls");
    // Columns without a matching field are skipped. If none match, the list stays empty and
    // exportColumns() falls back to the visible fields.
    for (const GridColumn &c : grid.columns())
        if (request.dataSet && request.dataSet->findField(c.field))
            request.columns.append({c.field, c.caption.isEmpty() ? c.field : c.caption});
    return exportGrid(request);
}
