/*
 * Checks the token signer on its own. deriveSigningKey turns a device id and a seed into a key
 * through a character table, and sign gives a 64-digit hex signature over nonce and timestamp with
 * that key. makeSignInput lays these fields out in a fixed binary record, and signTokenRequest
 * checks that record and the output buffer and returns a numeric status.
 */
#include "online/tokensigner.h"

#include <QtTest>
#include <cstring>

using namespace tokensigner;

// Expected values were computed outside this code base: the keys with an
// independent script, the signatures with sha256sum over the formatted texts.
class TstTokenSigner : public QObject
{
    Q_OBJECT
private slots:
    void signingKey_data();
    void signingKey();
    void signature_data();
    void signature();
    void signInputLayout();
    void rejectsBadInput();
};

// These fixed inputs are shared by every case, and the expected keys and signatures hold only for
// these exact bytes.
static const QByteArray kId = "12345678901234ABCDEF";
static const QByteArray kTable = "QWERTYUIOPASDFGHJKLZXCVBNM1234567890";

void TstTokenSigner::signingKey_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("full 25 characters") << QByteArray("00112233445566778899AABBCCDDEEFF")
                                        << QByteArray("MZRR76MAJIWKASRBRWP1D2C0Z");
    // The fourth digest byte leaves remainder 36 modulo 37: the table's NUL.
    QTest::newRow("NUL ends the key")
        << QByteArray("00000000000000000000000000000003") << QByteArray("RVS");
}

void TstTokenSigner::signingKey()
{
    QFETCH(QByteArray, seed);
    QFETCH(QByteArray, key);
    QCOMPARE(deriveSigningKey(kId, seed, kTable), key);
}

void TstTokenSigner::signature_data()
{
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<qint64>("timestamp");
    QTest::addColumn<QString>("signature");
    QTest::newRow("plain") << "abc123nonce" << qint64(1700000000)
                           << "93cbc1a917952487960e6901199f4ab01020bcf3a30f4649f572be2a32338781";
    // Only the low 32 bits count, printed as a signed number.
    QTest::newRow("timestamp low 32 bits signed")
        << "abc123nonce" << qint64(3000000000)
        << "0e04bbdb468908d56a74270927f8de2d946e42918391896f6aad4538f394d538";
    // 2^32 + 3000000000 has the same low 32 bits as 3000000000, so both rows expect the same
    // signature. As a signed 32-bit value that is 3000000000 − 4294967296 = −1294967296.
    QTest::newRow("timestamp above 32 bits")
        << "abc123nonce" << (qint64(1) << 32) + 3000000000
        << "0e04bbdb468908d56a74270927f8de2d946e42918391896f6aad4538f394d538";
    // A nonce that fills its 20-byte field is signed as those 20 bytes.
    QTest::newRow("long nonce")
        << "0123456789abcdefghijKLMN" << qint64(1700000000)
        << "d2e6b380b0d328276f79cbab47cad5cf519d5510d549859d03a6f86d84eba00f";
}

void TstTokenSigner::signature()
{
    QFETCH(QString, nonce);
    QFETCH(qint64, timestamp);
    QFETCH(QString, signature);
    // The key comes from the first signingKey row, so any change to key derivation also changes
    // every expected signature here.
    const QByteArray key = deriveSigningKey(kId, "00112233445566778899AABBCCDDEEFF", kTable);
    QCOMPARE(sign(kId, nonce, timestamp, key), signature);
}

void TstTokenSigner::signInputLayout()
{
    const SignInput input = makeSignInput(kId, QStringLiteral("n0nce"), -5);
    const auto *bytes = reinterpret_cast<const char *>(&input);
    QCOMPARE(QByteArray(bytes, 8), QByteArray("Halvorn\0", 8));
    QCOMPARE(QByteArray(bytes + 64, 21), kId + '\0');
    QCOMPARE(QByteArray(bytes + 96, 7), QByteArray("SHA256\0", 7));
    // The nonce field starts at byte 112 and the timestamp at byte 132, so the nonce holds 20
    // bytes, which matches the long-nonce row above.
    QCOMPARE(QByteArray(bytes + 112, 6), QByteArray("n0nce\0", 6));
    qint32 timestamp = 0;
    // Copying the bytes avoids reading the record through a qint32 pointer cast from a char
    // pointer.
    std::memcpy(&timestamp, bytes + 132, 4);
    QCOMPARE(timestamp, -5);
    // Everything else stays zero.
    QCOMPARE(QByteArray(bytes + 8, 56), QByteArray(56, '\0'));
}

void TstTokenSigner::rejectsBadInput()
{
    SignInput input = makeSignInput(kId, QStringLiteral("n"), 1);
    char out[kSignatureBufferSize] = {};
    QCOMPARE(signTokenRequest(nullptr, "k", out, sizeof out), 2);
    QCOMPARE(signTokenRequest(&input, nullptr, out, sizeof out), 2);
    // Status 2 covers a null record, a null key and a buffer that is too small. A 64-byte buffer
    // is refused because the 64 hex digits checked at the end need one more byte for the
    // terminator.
    QCOMPARE(signTokenRequest(&input, "k", out, 64), 2);
    std::strcpy(input.algorithm, "MD5");
    // Status 3 means the algorithm name is not known. In that case the output is left as an empty
    // string.
    QCOMPARE(signTokenRequest(&input, "k", out, sizeof out), 3);
    QCOMPARE(out[0], '\0');
    // An empty algorithm field is accepted as SHA256.
    input.algorithm[0] = '\0';
    QCOMPARE(signTokenRequest(&input, "k", out, sizeof out), 0);
    QCOMPARE(int(std::strlen(out)), 64);
}

QTEST_APPLESS_MAIN(TstTokenSigner)
#include "tst_tokensigner.moc"
