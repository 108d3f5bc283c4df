#include "XlsWorkbook.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>

#include <freexl.h>

namespace {

class Workbook
{
public:
    explicit Workbook(const QString &file)
    {
        if (freexl_open(QFile::encodeName(file).constData(), &m_handle) != FREEXL_OK) {
            m_handle = nullptr;
            throw Exception(QStringLiteral("无法读取Excel表%1，请选择Excel 97-2003格式(.xls)的文件")
                                .arg(QDir::toNativeSeparators(file)));
        }
    }
    ~Workbook()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    const void *handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

QString cellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(cell.value.double_value, 'g', 15);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

XlsSheet ReadXlsSheet(const QString &file, const QString &sheetName)
{
    Workbook book(file);
    unsigned int sheets = 0;
    freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets);
    int found = -1;
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.handle(), static_cast<unsigned short>(i), &name) == FREEXL_OK && name
            && QString::fromUtf8(name).compare(sheetName, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    if (found < 0 || freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(found)) != FREEXL_OK)
        throw Exception(QStringLiteral("Excel表中没有工作表%1").arg(sheetName));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    freexl_worksheet_dimensions(book.handle(), &rowCount, &columnCount);
    const auto row = [&](unsigned int r) {
        QStringList cells;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            cells << (freexl_get_cell_value(book.handle(), r, c, &cell) == FREEXL_OK ? cellText(cell) : QString());
        }
        return cells;
    };
    XlsSheet sheet;
    if (rowCount == 0)
        return sheet;
    sheet.columnNames = row(0);
    for (unsigned int r = 1; r < rowCount; ++r) {
        QStringList cells = row(r);
        bool blank = true;
        for (const QString &cell : std::as_const(cells))
            blank = blank && cell.trimmed().isEmpty();
        if (!blank)
            sheet.rows << cells;
    }
    return sheet;
}
