#pragma once

#include <QString>

// Salted one-way password hashes (PBKDF2-HMAC-SHA256), stored as
// "pbkdf2$sha256$<iterations>$<salt, Base64>$<digest, Base64>".
namespace PasswordHash {

QString hash(const QString &password);
// Whether a stored text is a hash of ours (rather than a plain or
// scrambled password).
bool isHash(const QString &stored);
// Whether the password gives the stored hash; false for anything that is
// not a well-formed hash.
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
