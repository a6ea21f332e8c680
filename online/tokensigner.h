#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>

// Request signing of the cloud token handshake.
namespace tokensigner
{

inline const char *const kVendor = "Halvorn";
inline const char *const kAlgorithm = "SHA256";
inline const char *const kDeviceModel = "Vorex M77";

// The fixed-layout record that feeds the signature (136 bytes, zero-filled).
struct SignInput {
    char vendor[64];
    char deviceSerial[32];
    char algorithm[16];
    char nonce[20];
    qint32 timestamp;
};
static_assert(sizeof(SignInput) == 136, "SignInput must be 136 bytes");

constexpr std::size_t kSignatureBufferSize = 100;

// Fills a zero-filled SignInput: vendor, algorithm, the device identifier
// (at most 32 bytes), the nonce's UTF-8 bytes (at most 20) and the low 32 bits
// of the timestamp.
SignInput makeSignInput(const QByteArray &deviceSerial, const QString &nonce, qint64 timestamp);

// Writes the signature as 64 lower-case hex digits into out (zero-filled by the
// caller, at least kSignatureBufferSize bytes). Returns 0 on success, 2 for a
// missing input or a short buffer, 3 for an algorithm other than "SHA256".
int signTokenRequest(const SignInput *input, const char *key, char *out, std::size_t outSize);

// The signing key: 25 characters picked from the table (plus its terminating
// NUL, so 37 entries) by the first 25 bytes of SHA-256("v1:<id>:<seed>"); a
// picked NUL ends the key there.
QByteArray deriveSigningKey(const QByteArray &deviceId, const QByteArray &seed,
                            const QByteArray &table);

// The signature for the given inputs with the given key; empty on failure.
QString sign(const QByteArray &deviceId, const QString &nonce, qint64 timestamp,
             const QByteArray &key);

// The same with this build's deployment values (device identifier, key seed,
// key table); the key is derived once per process.
QByteArray deploymentKey();
QString signForDeployment(const QString &nonce, qint64 timestamp);

} // namespace tokensigner
