// The firmware package's Version entry reader and MD5 functions on garbled
// zips. The first byte chooses whether the rest is the whole archive or the
// text of a Version entry inside a sound one. Invariants: the reader either
// fails or yields versions without separators, and every digest function
// agrees with a one-shot MD5 of the bytes.
#include "tests/fuzz/fuzzcheck.h"
#include "upgrade/firmwarepackage.h"

#include "tests/upgrade/packagefixture.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("package.zip"));
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const bool ok = (data[0] & 1) ? makeZip(package, {{QStringLiteral("Version"), rest}})
                                  : writeFile(package, rest);
    FUZZ_CHECK(ok);

    QString boot = QStringLiteral("untouched");
    QString program = QStringLiteral("untouched");
    const int result = firmwarepackage::loadBootAndProgramVersion(package, boot, program);
    FUZZ_CHECK(result == 0 || result == -1);
    if (result == 0) {
        FUZZ_CHECK(!boot.contains(QLatin1Char(':')) && !program.contains(QLatin1Char(':')));
    } else {
        FUZZ_CHECK(program == QLatin1String("untouched"));
    }

    const QByteArray bytes = readFile(package);
    const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    FUZZ_CHECK(firmwarepackage::getFileMd5(package) == expected);
    const qint64 blockSize = 1 + (data[0] >> 1) * 37;
    FUZZ_CHECK(firmwarepackage::fileMd5(package, blockSize) == expected);

    const QString checksum = dir.filePath(QStringLiteral("MD5.txt"));
    FUZZ_CHECK(firmwarepackage::writeChecksumFile(checksum, expected));
    const QByteArray line = readFile(checksum);
    FUZZ_CHECK(line.size() == 58 && line.startsWith(expected) && line.endsWith("\r\n"));
    return 0;
}
