/*
 * Checks text encryption under a key derived from text, and salted password hashes. The cipher
 * tests share one key built at start-up and go from its derivation, through encrypting and
 * decrypting, to the inputs that must throw. The hash tests make stored texts, then verify right,
 * wrong and malformed ones against them; there a refusal is a false result, not an exception.
 */
#include "platform/Cipher.h"
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

const QByteArray Key = Cipher::keyFromText(QStringLiteral("Qtlvmx483920175640318"));

} // namespace

TEST(Cipher, KeyIsEightOddParityBytesFixedByTheText)
{
    ASSERT_EQ(Key.size(), 8);
    // The cast is needed because std::popcount takes unsigned types only. A byte 0x01 has one set
    // bit and passes, 0x03 has two and fails.
    for (char c : Key)
        EXPECT_EQ(std::popcount(static_cast<unsigned char>(c)) % 2, 1);
    EXPECT_EQ(Cipher::keyFromText(QStringLiteral("Qtlvmx483920175640318")), Key);
    // The texts differ only in their last character, the 21st, so a key made from just the first
    // eight characters would fail here.
    EXPECT_NE(Cipher::keyFromText(QStringLiteral("Qtlvmx483920175640319")), Key);
}

TEST(Cipher, RoundTripsTextsOfEveryBlockLength)
{
    // Lengths 1, 7, 8 and 14 fall below, on and between multiples of the 8-byte block. The last
    // text adds characters of several bytes, a quote and a backslash.
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("1234567"), QStringLiteral("12345678"),
                                QStringLiteral("127.0.0.1:5432"), QStringLiteral("口令 with ' and \\ 云服务器")}) {
        const QString cipher = Cipher::encryptString(text, Key);
        EXPECT_NE(cipher, text);
        const QByteArray raw = QByteArray::fromBase64(cipher.toLatin1());
        EXPECT_EQ(raw.size() % 8, 0) << qPrintable(text);
        EXPECT_EQ(Cipher::decryptString(cipher, Key), text);
    }
    // Empty input is not an error. QString compares null and empty as equal, so this does not tell
    // which of the two comes back.
    EXPECT_EQ(Cipher::decryptString(QString(), Key), QString());
}

TEST(Cipher, RefusesWrongKeysAndTextsThatAreNotCipherText)
{
    const QString cipher = Cipher::encryptString(QStringLiteral("norvik"), Key);
    const QByteArray other = Cipher::keyFromText(QStringLiteral("another key text"));
    // A wrong key fails the padding check or gives another text, never ours.
    try {
        // A throw cannot be demanded, since bytes decrypted with a wrong key may end in valid
        // padding by chance. An exception of another type would still fail the test.
        EXPECT_NE(Cipher::decryptString(cipher, other), QStringLiteral("norvik"));
    } catch (const CipherError &) {
    }
    // The second text is well-formed base64, but its four characters hold three bytes, which is no
    // whole block.
    for (const QString &bad : {QStringLiteral("not base64!"), QStringLiteral("YWJj"), QStringLiteral("====")})
        EXPECT_THROW(Cipher::decryptString(bad, Key), CipherError) << qPrintable(bad);
    EXPECT_THROW(Cipher::encryptString(QStringLiteral("x"), QByteArray("short")), CipherError);
}

TEST(PasswordHash, SaltedHashVerifiesOnlyItsPassword)
{
    // Hashing one password twice must give different texts, because of the salt, and both must
    // verify. Equal passwords therefore cannot be found by comparing stored texts.
    const QString first = PasswordHash::hash(QStringLiteral("钢材2016"));
    const QString second = PasswordHash::hash(QStringLiteral("钢材2016"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("pbkdf2$sha256$")));
    EXPECT_LE(first.size(), 200);
    EXPECT_NE(first, second);
    EXPECT_TRUE(PasswordHash::isHash(first));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("钢材2016"), first));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("钢材2016"), second));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("钢材2017"), first));
    // A trailing space counts as part of the password; nothing is trimmed before comparing.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("钢材2016 "), first));
}

TEST(PasswordHash, MalformedStoredTextsNeverVerify)
{
    const QString good = PasswordHash::hash(QStringLiteral("pw"));
    // Sections count from 0, so section 4 is what follows the fourth dollar sign: the digest after
    // scheme, hash name, count and salt.
    const QString digest = good.section(QLatin1Char('$'), 4);
    // The last text is a valid hash of this very password with a field added, so only a strict
    // check of the number of fields refuses it.
    for (const QString &stored : {QStringLiteral("pw"), QStringLiteral("pbkdf2$sha256$"),
                                  QStringLiteral("pbkdf2$sha256$abc$c2FsdA==$") + digest,
                                  QStringLiteral("pbkdf2$sha256$0$c2FsdA==$") + digest,
                                  QStringLiteral("pbkdf2$sha256$999999999$c2FsdA==$") + digest,
                                  QStringLiteral("pbkdf2$sha256$1000$c2FsdA==$c2hvcnQ="),
                                  good + QStringLiteral("$extra")})
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("pw"), stored)) << qPrintable(stored);
    EXPECT_FALSE(PasswordHash::isHash(QStringLiteral("pw")));
}
