#pragma once

#include <QString>

#include <memory>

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

// SqlConnection::damageIn() over one file on a thread of its own, beside other
// work. A look reads the whole file, tens of seconds on the books of a few
// years: one whose answer is no longer wanted (other books chosen, the login
// left) is called off at once when the Look goes, and the file is not
// counted as sound.
class Look
{
public:
    explicit Look(const QString &file);
    ~Look();
    Look(const Look &) = delete;
    Look &operator=(const Look &) = delete;

    const QString &file() const { return m_file; }
    // Waits for the end of the look: what it found wrong, empty when the
    // file is sound.
    QString damage();

    struct State;

private:
    QString m_file;
    std::unique_ptr<State> m_state;
};

} // namespace SqlFileCheck
