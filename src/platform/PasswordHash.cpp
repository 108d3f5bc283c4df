/*
 * Turns a password into a self-describing text and checks a password against one. A new hash draws
 * a fresh salt, and the iteration count and salt are written beside the digest. A check can
 * therefore repeat the same derivation from the stored text alone, once its parts have been parsed
 * and bounded.
 */
#include "PasswordHash.h"

#include "Exceptions.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString Prefix = QStringLiteral("pbkdf2$sha256$");
// Used for new hashes; verify() reads the count from the stored text, so changing this leaves
// existing hashes valid.
constexpr int Iterations = 100000;
constexpr int SaltBytes = 16;
// verify() demands exactly this length, so changing it makes every stored hash fail.
constexpr int DigestBytes = 32;
// Bounds for hashes read back, so a tampered row cannot stall the login.
constexpr int MaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(DigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw Exception(QStringLiteral("The password could not be hashed."));
    return out;
}

// Strict decoding: a character outside Base64 gives an empty array, which verify() turns down by
// its size checks.
QByteArray base64(const QString &text)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? r.decoded : QByteArray();
}

} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        throw Exception(QStringLiteral("No random salt could be drawn for the password."));
    return Prefix + QString::number(Iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
        + QLatin1Char('$') + QString::fromLatin1(derive(password, salt, Iterations).toBase64());
}

bool isHash(const QString &stored)
{
    return stored.startsWith(Prefix);
}

bool verify(const QString &password, const QString &stored)
{
    if (!isHash(stored))
        return false;
    // Base64 has no '$', so a well-formed rest splits into exactly three parts: count, salt,
    // digest.
    const QStringList parts = stored.mid(Prefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    const QByteArray salt = base64(parts[1]);
    const QByteArray expected = base64(parts[2]);
    if (!ok || iterations < 1 || iterations > MaxIterations || salt.isEmpty() || expected.size() != DigestBytes)
        return false;
    const QByteArray actual = derive(password, salt, iterations);
    // The comparison takes the same time wherever the bytes differ; it reads DigestBytes from both
    // sides, hence the length check above.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(DigestBytes)) == 0;
}

} // namespace PasswordHash
