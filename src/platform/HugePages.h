#pragma once

#include <QByteArray>

#include <optional>

// A month's report fills a few hundred MiB of cells, and each 4 KiB page
// the heap takes faults in on first touch: some 120 000 faults a month,
// each tens of microseconds on a virtual machine, over a second of the
// fill. The C library hands its heap to the kernel's huge pages only when
// told at start (the GLIBC_TUNABLES variable), so the program starts
// itself again once, with that set, where the kernel gives huge pages to
// memory that asks for them.
namespace HugePages {

// The GLIBC_TUNABLES text to start again with, or none: `thpMode` is the
// kernel's transparent_hugepage/enabled text, `glibc` the C library's
// version ("2.36"), `tunables` the variable as it stands (null: unset).
// None where the kernel gives them to all memory or to none, where the
// library cannot ask (before 2.35), or where the variable already says.
std::optional<QByteArray> restartTunables(const QByteArray &thpMode, const QByteArray &glibc,
                                          const std::optional<QByteArray> &tunables);

// Starts the program again with the tunable set where restartTunables()
// gives one; returns only where it does not (or the start failed). First
// thing in main(), with main's own argv.
void restartIfWanted(char **argv);

} // namespace HugePages
