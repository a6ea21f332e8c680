// The upgrade history on random ini text, as a hand-edited or damaged file
// would be. Invariants: reading never yields more than the ring holds, an
// append moves StartNum to a slot inside the ring, and the record appended
// is the newest one read back.
#include "tests/fuzz/fuzzcheck.h"
#include "upgrade/upgradehistory.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    static int round = 0;
    // A new name each time: Qt caches parsed ini files by name and time.
    const QString path = dir.filePath(QStringLiteral("history%1.ini").arg(++round));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const UpgradeHistory history(path);
    FUZZ_CHECK(history.load().size() <= UpgradeHistory::kRingSize);

    CDeviceUpgradeBean record;
    record.strDevName = QStringLiteral("Camera [1]; a=b");
    record.strCurVersion = QStringLiteral("V1.2.7");
    record.strNewVersion = QStringLiteral("C:/fw/fw 1.3.0 %1.zip").arg(round);
    record.nStatus = int(size % 2);
    record.strDate = QStringLiteral("2026/12/12 21:00:00");
    history.append(record);

    {
        QSettings settings(path, QSettings::IniFormat);
        bool number = false;
        const int startNum = settings.value(QStringLiteral("startorder/StartNum")).toInt(&number);
        FUZZ_CHECK(number && startNum >= 1 && startNum <= UpgradeHistory::kRingSize);
    }
    const QList<CDeviceUpgradeBean> records = history.load();
    FUZZ_CHECK(!records.isEmpty() && records.size() <= UpgradeHistory::kRingSize);
    const CDeviceUpgradeBean &newest = records.first();
    FUZZ_CHECK(newest.strDevName == record.strDevName);
    FUZZ_CHECK(newest.strCurVersion == record.strCurVersion);
    FUZZ_CHECK(newest.strNewVersion == record.strNewVersion);
    FUZZ_CHECK(newest.nStatus == record.nStatus);
    FUZZ_CHECK(newest.strDate == record.strDate);
    QFile::remove(path);
    return 0;
}
