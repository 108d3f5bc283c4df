/*
 * Readies a Qt application for Chinese and sorts dataset rows by Chinese collation. The set-up has
 * an order: the environment variables are set before the application object is made, while the
 * fonts and the translator need that object. The sort names its own locale, so it does not depend
 * on the set-up having run.
 */
#include "ChineseUi.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QCollator>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace ChineseUi {

namespace {

// The CJK families the set-up installs (fonts-noto-cjk), best first.
const char *const kCandidates[] = {"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC",
                                   "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"};

// The Windows families that templates and forms name, in Chinese and in Latin.
const char *const kWindowsFamilies[] = {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei",
                                        "楷体", "楷体_GB2312", "KaiTi", "仿宋", "仿宋_GB2312", "FangSong",
                                        "微软雅黑", "Microsoft YaHei", "MS Sans Serif", "Tahoma"};

// Set before the work starts, so a second call adds no second translator.
bool g_installed = false;

} // namespace

void prepareEnvironment()
{
    // Without the C library's Chinese locale the program keeps its own
    // number handling; Qt reads the name, not the C library.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
}

// Takes the first candidate that is installed, ignoring case. An empty result means none is, and
// install() then leaves Qt's fonts as they are.
QString fontFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char *candidate : kCandidates)
        if (families.contains(QString::fromUtf8(candidate), Qt::CaseInsensitive))
            return QString::fromUtf8(candidate);
    return QString();
}

bool install()
{
    if (g_installed)
        return true;
    g_installed = true;

    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);

    const QString family = fontFamily();
    if (!family.isEmpty()) {
        for (const char *windows : kWindowsFamilies)
            QFont::insertSubstitution(QString::fromUtf8(windows), family);
        // Starts from the current font, so its size and weight stay and the family alone changes.
        QFont font = QApplication::font();
        font.setFamilies({family});
        QApplication::setFont(font);
    }

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // installTranslator() takes no ownership; the application as parent keeps the translator
    // alive.
    auto *translator = new QTranslator(qApp);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

DataSet::RowOrder collatedOrder(const QStringList &fields)
{
    return [fields](const DataSet &rows) {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const int count = rows.recordCount();
        // The sort keys are made once per field and row, so the sort need not collate the texts
        // anew at each comparison. A field the dataset lacks gives equal keys and so decides
        // nothing.
        std::vector<std::vector<QCollatorSortKey>> keys(size_t(fields.size()));
        for (int f = 0; f < fields.size(); ++f) {
            const Field *field = rows.findField(fields[f]);
            keys[size_t(f)].reserve(size_t(count));
            for (int r = 0; r < count; ++r)
                keys[size_t(f)].push_back(
                    collator.sortKey(field ? rows.rowValue(r, field->index()).toString().trimmed() : QString()));
        }
        std::vector<int> order(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            order[size_t(r)] = r;
        // Sorts row numbers, not rows: with Φ10 in row 0 and Φ6 in row 1 the result is {1, 0}. The
        // sort is stable, so rows equal in all the fields keep their order.
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            for (const auto &column : keys) {
                const int c = column[size_t(a)].compare(column[size_t(b)]);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        return order;
    };
}

} // namespace ChineseUi
