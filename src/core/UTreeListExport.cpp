/*
 * Turns a tree list into a file in one pass: the kind sets up the save dialog, the chosen path
 * allows the export, and a writer for that kind produces all the bytes in memory before the file
 * is written.
 */
#include "UTreeListExport.h"

#include "b_Global.h"
#include "platform/ExportFile.h"

bool ExportTreeList(const TTreeListExport &treeList, int kind, const QString &title, const QDate &today)
{
    ExportTarget target;
    target.title = title;
    target.day = today;
    target.caption = ApplicationTitle();
    switch (kind) {
    case TreeExportExcel:
        target.filter = QStringLiteral("EXCEL文件|*.xls");
        target.defaultSuffix = QStringLiteral("xls");
        break;
    case TreeExportText:
        target.filter = QStringLiteral("文本文件|*.TXT");
        target.defaultSuffix = target.forcedSuffix = QStringLiteral("txt");
        break;
    case TreeExportHtml:
        target.filter = QStringLiteral("HTML文件|*.HTML");
        target.defaultSuffix = target.forcedSuffix = QStringLiteral("html");
        break;
    default:
        // An unknown kind ends here, before a dialog opens, so the last branch of the choice below
        // can only mean HTML.
        return false;
    }
    const QString path = chooseExportFile(target);
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return false;
    const QList<ExportColumn> columns = exportColumns(treeList.Data, treeList.Columns);
    const QByteArray bytes = kind == TreeExportExcel ? writeBiff(treeList.Data, columns)
                           : kind == TreeExportText  ? writeFixedText(treeList.Data, columns)
                                                     : writeHtmlTable(treeList.Data, columns, title);
    return writeExportFile(path, bytes, target.caption);
}
