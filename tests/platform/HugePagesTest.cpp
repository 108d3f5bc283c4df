/*
 * Checks the rule that decides whether the program should start again with glibc's huge page
 * tunable, and then the restart itself. The first test feeds a table of kernel modes, library
 * versions and present settings to the decision. The second runs this same test program as a child
 * process, where an environment variable sends the test body down the child's branch, and judges
 * the restart by what the child prints.
 */
#include "platform/HugePages.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(HugePages, StartsAgainOnlyWhereTheTunableHelpsAndIsNotSaid)
{
    const QByteArray madvise = "always [madvise] never\n";
    struct Case
    {
        const char *what;
        QByteArray mode;
        QByteArray glibc;
        // Null stands for a variable that is not set, apart from one set to an empty text; both
        // lead to the bare tunable with no colon before it.
        std::optional<QByteArray> tunables;
        // Null means no restart is wanted.
        std::optional<QByteArray> wanted;
    };
    // A hugetlb entry counts as said whatever its value, so a user's 0 is respected. 3.0 is wanted
    // although its minor number is below 34: the major number decides first.
    const Case cases[] = {
        {"unset", madvise, "2.36", std::nullopt, QByteArray("glibc.malloc.hugetlb=1")},
        {"empty", madvise, "2.36", QByteArray(""), QByteArray("glibc.malloc.hugetlb=1")},
        {"others kept", madvise, "2.40", QByteArray("glibc.malloc.arena_max=2"),
         QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")},
        {"already said", madvise, "2.36", QByteArray("glibc.malloc.hugetlb=1"), std::nullopt},
        {"turned off", madvise, "2.36", QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0"), std::nullopt},
        {"huge pages for all", "[always] madvise never\n", "2.36", std::nullopt, std::nullopt},
        {"no huge pages", "always madvise [never]\n", "2.36", std::nullopt, std::nullopt},
        {"no kernel mode", "", "2.36", std::nullopt, std::nullopt},
        {"library before the tunable", madvise, "2.34", std::nullopt, std::nullopt},
        {"later major", madvise, "3.0", std::nullopt, QByteArray("glibc.malloc.hugetlb=1")},
        {"version unread", madvise, "stable", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HugePages::restartTunables(c.mode, c.glibc, c.tunables), c.wanted) << c.what;
}

// The program starts itself again once, with the tunable and whatever
// the variable held before, and the second start goes on.
TEST(HugePages, StartsAgainOnceWithTheTunable)
{
    // The child: starts again, then prints what it runs with.
    if (qEnvironmentVariableIsSet("NORVIK_HUGE_PAGES_CHILD")) {
        char self[] = "/proc/self/exe";
        // The filter goes along in the arguments so that the second start runs this test alone and
        // reaches the child's branch again.
        char filter[] = "--gtest_filter=HugePages.StartsAgainOnceWithTheTunable";
        char *argv[] = {self, filter, nullptr};
        HugePages::restartIfWanted(argv);
        std::printf("tunables=%s again=%s\n", std::getenv("GLIBC_TUNABLES") ? std::getenv("GLIBC_TUNABLES") : "",
                    std::getenv("NORVIK_STARTED_AGAIN") ? std::getenv("NORVIK_STARTED_AGAIN") : "");
        std::fflush(stdout);
        return;
    }
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly) || !mode.readAll().contains("[madvise]"))
        GTEST_SKIP() << "the kernel gives huge pages to all memory or none";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVIK_HUGE_PAGES_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.arena_max=4"));
    // With an inherited mark, again=1 could be printed without any restart in this run.
    env.remove(QStringLiteral("NORVIK_STARTED_AGAIN"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HugePages.StartsAgainOnceWithTheTunable")});
    // False after a minute or if the child could not start; the exit code and output would then
    // mean nothing.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_TRUE(out.contains("tunables=glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1 again=1\n")) << out.constData();
    // Printed once: the second start did not start a third.
    EXPECT_EQ(out.count("tunables="), 1) << out.constData();
}
