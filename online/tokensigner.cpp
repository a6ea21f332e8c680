#include "tokensigner.h"

#include "cloudconfig.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tokensigner
{

namespace
{

// Copies at most width - 1 bytes so the field keeps a terminating NUL, except
// for fields the record leaves unterminated by design (the nonce).
void copyBounded(char *field, std::size_t width, const QByteArray &value)
{
    std::memcpy(field, value.constData(), std::min<std::size_t>(width, value.size()));
}

// Length of a text field that may fill its whole width without a NUL.
QByteArray fieldText(const char *field, std::size_t width)
{
    return QByteArray(field, int(strnlen(field, width)));
}

} // namespace

SignInput makeSignInput(const QByteArray &deviceSerial, const QString &nonce, qint64 timestamp)
{
    SignInput input;
    std::memset(&input, 0, sizeof input);
    copyBounded(input.deviceSerial, sizeof input.deviceSerial, deviceSerial);
    std::strncpy(input.vendor, kVendor, sizeof input.vendor - 1);
    std::strncpy(input.algorithm, kAlgorithm, sizeof input.algorithm - 1);
    copyBounded(input.nonce, sizeof input.nonce, nonce.toUtf8());
    input.timestamp = qint32(quint32(quint64(timestamp) & 0xffffffffu));
    return input;
}

int signTokenRequest(const SignInput *input, const char *key, char *out, std::size_t outSize)
{
    if (!input || !key || !out || outSize < kSignatureBufferSize)
        return 2;
    const QByteArray algorithm = fieldText(input->algorithm, sizeof input->algorithm);
    if (!algorithm.isEmpty() && algorithm != kAlgorithm)
        return 3;

    // Fields are read within their widths: a nonce that fills all 20 bytes
    // has no terminator and must not run on into the timestamp.
    char a[256];
    std::snprintf(a, sizeof a, "%s:%s:%s",
                  fieldText(input->vendor, sizeof input->vendor).constData(),
                  fieldText(input->nonce, sizeof input->nonce).constData(),
                  fieldText(input->deviceSerial, sizeof input->deviceSerial).constData());
    char b[256];
    std::snprintf(b, sizeof b, "%s:%d:%s", kAlgorithm, int(input->timestamp), key);

    QByteArray both = QCryptographicHash::hash(QByteArray(a), QCryptographicHash::Sha256);
    both += QCryptographicHash::hash(QByteArray(b), QCryptographicHash::Sha256);
    const QByteArray digest = QCryptographicHash::hash(both, QCryptographicHash::Sha256);
    for (int i = 0; i < digest.size(); ++i)
        std::snprintf(out + 2 * i, 3, "%02x", unsigned(quint8(digest.at(i))));
    return 0;
}

QByteArray deriveSigningKey(const QByteArray &deviceId, const QByteArray &seed,
                            const QByteArray &table)
{
    const QByteArray p = "v1:" + deviceId + ':' + seed;
    const QByteArray d = QCryptographicHash::hash(p, QCryptographicHash::Sha256);
    // The table is used with its terminating NUL: 37 entries, the last one NUL.
    QByteArray t = table.left(36);
    t.append('\0');
    QByteArray key;
    for (int i = 0; i < 25; ++i) {
        const int index = quint8(d.at(i)) % 37;
        const char c = index < t.size() ? t.at(index) : '\0';
        if (c == '\0')
            break;
        key.append(c);
    }
    return key;
}

QString sign(const QByteArray &deviceId, const QString &nonce, qint64 timestamp,
             const QByteArray &key)
{
    const SignInput input = makeSignInput(deviceId, nonce, timestamp);
    char out[kSignatureBufferSize] = {};
    if (signTokenRequest(&input, key.constData(), out, sizeof out) != 0)
        return QString();
    return QString::fromLatin1(out);
}

QByteArray deploymentKey()
{
    static const QByteArray key =
        deriveSigningKey(cloudconfig::kDeviceId, cloudconfig::kKeySeed, cloudconfig::kKeyTable);
    return key;
}

QString signForDeployment(const QString &nonce, qint64 timestamp)
{
    return sign(QByteArray(cloudconfig::kDeviceId), nonce, timestamp, deploymentKey());
}

} // namespace tokensigner
