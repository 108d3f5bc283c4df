#include "HugePages.h"

#include <QFile>
#include <QList>

#include <cstdlib>

#if defined(__linux__)
#include <sys/auxv.h>
#include <unistd.h>
#if __has_include(<gnu/libc-version.h>)
#include <gnu/libc-version.h>
#define NORVIK_HAS_GLIBC 1
#endif
#endif

namespace HugePages {

namespace {

constexpr char Tunable[] = "glibc.malloc.hugetlb";
[[maybe_unused]] constexpr char StartedAgain[] = "NORVIK_STARTED_AGAIN";

bool atLeast235(const QByteArray &version)
{
    const QList<QByteArray> parts = version.split('.');
    bool majorOk = false, minorOk = false;
    const int major = parts.value(0).toInt(&majorOk);
    const int minor = parts.value(1).toInt(&minorOk);
    return majorOk && minorOk && (major > 2 || (major == 2 && minor >= 35));
}

} // namespace

std::optional<QByteArray> restartTunables(const QByteArray &thpMode, const QByteArray &glibc,
                                          const std::optional<QByteArray> &tunables)
{
    // "always [madvise] never": the bracketed word is the kernel's mode.
    if (!thpMode.contains("[madvise]") || !atLeast235(glibc))
        return std::nullopt;
    if (tunables && tunables->contains(Tunable))
        return std::nullopt;
    const QByteArray ours = QByteArray(Tunable) + "=1";
    if (!tunables || tunables->trimmed().isEmpty())
        return ours;
    return *tunables + ':' + ours;
}

void restartIfWanted(char **argv)
{
#if defined(NORVIK_HAS_GLIBC)
    // A program run with raised rights has the variable dropped, and so
    // would start again and again; once is all in any case.
    if (!argv || !argv[0] || getauxval(AT_SECURE) != 0 || std::getenv(StartedAgain))
        return;
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return;
    // A copy: setenv() may let go of the text getenv() gave.
    const char *now = std::getenv("GLIBC_TUNABLES");
    const std::optional<QByteArray> was = now ? std::optional<QByteArray>(QByteArray(now)) : std::nullopt;
    const std::optional<QByteArray> tunables =
        restartTunables(mode.readAll(), QByteArray(gnu_get_libc_version()), was);
    if (!tunables)
        return;
    if (setenv("GLIBC_TUNABLES", tunables->constData(), 1) != 0 || setenv(StartedAgain, "1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again: go on as we are, the variables as they were.
    unsetenv(StartedAgain);
    if (was)
        setenv("GLIBC_TUNABLES", was->constData(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    Q_UNUSED(argv);
#endif
}

} // namespace HugePages
