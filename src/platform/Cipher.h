#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QString>

// Thrown when a text cannot be enciphered or deciphered (bad Base64, wrong
// key, no DES in the crypto library).
class CipherError : public Exception
{
public:
    explicit CipherError(QString message)
        : Exception(std::move(message), QStringLiteral("ECipherError")) {}
};

// The string cipher of the connection settings: DES (ECB, PKCS#7 padding)
// over the text's UTF-8 bytes, carried as Base64 text.
namespace Cipher {

// The 64-bit DES key of a key text: the first eight bytes of the text's
// SHA-256 digest with odd parity set. The same text always gives the same
// key, so the writer and the reader of a file only share the text.
QByteArray keyFromText(const QString &keyText);

QString encryptString(const QString &plainText, const QByteArray &key);
// An empty text deciphers to an empty text.
QString decryptString(const QString &cipherText, const QByteArray &key);

} // namespace Cipher
