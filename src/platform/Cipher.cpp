/*
 * Turns text into Base64 of DES blocks and back, with OpenSSL doing the work. Both directions go
 * through runDes(), told apart by one flag, and take a raw key of eight bytes, which keyFromText()
 * makes from a text of any length. A step that fails raises CipherError, so a caller gets no
 * half-done result.
 */
#include "Cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <bit>
#include <memory>

namespace {

// OpenSSL 3 keeps single DES in its legacy provider. Loading it replaces the
// implicit default provider, so both are loaded, once for the process.
bool loadProviders()
{
    // The initialiser of a static runs once, even when several threads call; its result is kept,
    // so a failed load is not tried again.
    static const bool loaded = [] {
        OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER *standard = OSSL_PROVIDER_load(nullptr, "default");
        return legacy != nullptr && standard != nullptr;
    }();
    return loaded;
}

struct CipherFree
{
    void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

QByteArray runDes(const QByteArray &input, const QByteArray &key, bool encrypt)
{
    // OpenSSL takes the key as a bare pointer without a length, so a shorter key would be read
    // past its end.
    if (key.size() != 8)
        throw CipherError(QStringLiteral("A DES key has 8 bytes."));
    if (!loadProviders())
        throw CipherError(QStringLiteral("DES is not available: OpenSSL's legacy provider could not be loaded."));
    std::unique_ptr<EVP_CIPHER, CipherFree> des(EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr));
    if (!des)
        throw CipherError(QStringLiteral("DES is not available: OpenSSL's legacy provider offers no DES-ECB."));
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    // Padding adds one to eight bytes (5 in, 8 out; 8 in, 16 out), so sixteen spare bytes hold it.
    QByteArray out(input.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    // The chain stops at the first failure. When deciphering, the final step checks the padding,
    // which is where a wrong key mostly shows.
    const bool ok = ctx && EVP_CipherInit_ex2(ctx.get(), des.get(), keyBytes, nullptr, encrypt ? 1 : 0, nullptr) == 1
        && EVP_CipherUpdate(ctx.get(), outBytes, &written,
                            reinterpret_cast<const unsigned char *>(input.constData()), int(input.size())) == 1
        && EVP_CipherFinal_ex(ctx.get(), outBytes + written, &last) == 1;
    if (!ok)
        throw CipherError(encrypt ? QStringLiteral("The text could not be enciphered.")
                                  : QStringLiteral("The text could not be deciphered with this key."));
    out.resize(written + last);
    return out;
}

} // namespace

namespace Cipher {

QByteArray keyFromText(const QString &keyText)
{
    const QByteArray text = keyText.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.constData(), size_t(text.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        throw CipherError(QStringLiteral("The key could not be generated."));
    QByteArray key(reinterpret_cast<const char *>(digest), 8);
    // DES ignores the lowest bit of each byte; odd parity keeps the key canonical.
    for (char &c : key) {
        // The low bit is cleared, then set where the other seven bits hold an even number of ones:
        // 0x06 becomes 0x07, while 0x03 becomes 0x02 and stays so.
        auto b = static_cast<unsigned char>(static_cast<unsigned char>(c) & 0xFE);
        if (std::popcount(b) % 2 == 0)
            b |= 1;
        c = static_cast<char>(b);
    }
    return key;
}

QString encryptString(const QString &plainText, const QByteArray &key)
{
    return QString::fromLatin1(runDes(plainText.toUtf8(), key, true).toBase64());
}

QString decryptString(const QString &cipherText, const QByteArray &key)
{
    // Handled before decoding, since the check below refuses empty data.
    if (cipherText.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(cipherText.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Padded DES output is whole blocks of eight bytes, so data of another length cannot come from
    // encryptString().
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % 8 != 0)
        throw CipherError(QStringLiteral("The text is not enciphered Base64 text."));
    return QString::fromUtf8(runDes(decoded.decoded, key, false));
}

} // namespace Cipher
