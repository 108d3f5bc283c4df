#pragma once

#include <QString>

// SqlConnection::open() looks an SQLite file over for damage (a read of every
// page) once per file and process: again only when the file changed while no
// connection of ours held it (another program, a restore, a crash). The
// process that lets go of a sound file last notes its stamp beside it, and
// the next process looks only when the file is no longer as noted or a
// journal of writes cut short lies beside it (a killed program). A caller
// that opens without the look and runs SqlConnection::damageIn() beside other
// work asks needsCheck() first and tells rememberSound() after.
namespace SqlFileCheck {

bool needsCheck(const QString &file);
void rememberSound(const QString &file);
// How many looks this process took, open() and damageIn() alike (tests).
int looks();
// Forgets the files no connection holds, as a new process knows none (tests).
void forgetAll();

} // namespace SqlFileCheck
