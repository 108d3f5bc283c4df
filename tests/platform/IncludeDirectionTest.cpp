/*
 * Keeps the source folders in layers by reading the include lines as text, without a compiler. A
 * table gives each folder a level, a scan of a source tree lists the includes that break the
 * order, and the tests run that scan over the real tree and over a small made-up one with known
 * breaches, which shows that an empty result means something.
 */
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The source folders from the bottom up; a folder includes only from
// folders below it, never from one on its own level.
const QHash<QString, int> &levels()
{
    // Folders sharing a number, such as the four at 4, may not include each other.
    static const QHash<QString, int> l{
        {QStringLiteral("platform"), 0},   {QStringLiteral("database"), 1},  {QStringLiteral("core"), 2},
        {QStringLiteral("framework"), 3},  {QStringLiteral("masterdata"), 4}, {QStringLiteral("documents"), 4},
        {QStringLiteral("reports"), 4},    {QStringLiteral("accounting"), 4}, {QStringLiteral("app"), 5},
    };
    return l;
}

// Every include of a folder on the same or a higher level, as
// "file: included".
QStringList wrongIncludes(const QString &sourceRoot)
{
    // Multiline lets ^ match at each line, not just at the start of the text. Quoted paths without
    // a folder, such as "B2.h", and angle brackets do not match.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([A-Za-z_]+)/)"),
                                            QRegularExpression::MultilineOption);
    QStringList wrong;
    QDirIterator files(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The one character more is the slash, so sourceRoot must come without one at its end.
        const QString relative = path.mid(sourceRoot.size() + 1);
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        // A file directly in the root yields its own name here, which is no known folder, and is
        // passed over.
        if (!levels().contains(folder))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            // From documents (4), framework (3) is allowed and reports (4) is wrong, since 4 >= 4;
            // a folder naming itself is exempt.
            if (target != folder && levels().contains(target) && levels()[target] >= levels()[folder])
                wrong << relative + QStringLiteral(": ") + target;
        }
    }
    return wrong;
}

} // namespace

TEST(IncludeDirectionTest, SourceFoldersIncludeOnlyDownwards)
{
    const QString root = QStringLiteral(NORVIK_SOURCE_DIR);
    // A wrong root would give no files, hence no breaches, and the test would pass without
    // checking anything.
    ASSERT_TRUE(QFile::exists(root + QStringLiteral("/platform/DataSet.h"))) << root.toStdString();
    const QStringList wrong = wrongIncludes(root);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST(IncludeDirectionTest, CatchesAnUpwardAndASidewaysInclude)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString &name, const QByteArray &text) {
        QDir(dir.path()).mkpath(name.section(QLatin1Char('/'), 0, 0));
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("database/A.cpp"), "#include \"platform/X.h\"\n#include \"core/Y.h\"\n");
    write(QStringLiteral("documents/B.h"), "#include \"framework/Z.h\"\n  #  include \"reports/R.h\"\n#include \"B2.h\"\n");
    write(QStringLiteral("app/main.cpp"), "#include \"documents/B.h\"\n");
    QStringList wrong = wrongIncludes(dir.path());
    // The directory walk promises no order, so the list is sorted before it is compared.
    wrong.sort();
    EXPECT_EQ(wrong, (QStringList{QStringLiteral("database/A.cpp: core"), QStringLiteral("documents/B.h: reports")}));
}
