// The package transfer hands the drive back only once its files are flushed
// to the device: the flush comes after both files, and a failed flush fails
// the copy.
#include "platform/sim/simbackend.h"
#include "upgrade/transfer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The simulator's storage, with the flush watched and its result chosen.
class WatchedStorage : public platform::StorageSystem
{
public:
    // Every call is forwarded to the simulator's storage except flushVolume, which records which
    // package files exist at that moment and returns the chosen result without flushing anything.
    explicit WatchedStorage(platform::StorageSystem &inner) : m_inner(inner) {}
    QVector<platform::VolumeRoot> volumeRoots() override { return m_inner.volumeRoots(); }
    int openVolume(const platform::VolumeRoot &root,
                   std::unique_ptr<platform::OpenVolume> *volume) override
    {
        return m_inner.openVolume(root, volume);
    }
    QVector<platform::DiskInterface> usbDisks() override { return m_inner.usbDisks(); }
    int flushVolume(const QString &driveRoot) override
    {
        // Looking for the files at flush time captures the order: a flush made before both files
        // were written would list fewer names.
        QStringList present;
        for (const char *name : {"output.zip", "MD5.txt"})
            if (QFile::exists(driveRoot + QLatin1Char('/') + QLatin1String(name)))
                present << QLatin1String(name);
        // Each entry reads "root:names", e.g. "<drive>:output.zip,MD5.txt" when both files are
        // present.
        flushes << driveRoot + QLatin1Char(':') + present.join(QLatin1Char(','));
        return result;
    }

    QStringList flushes;
    // Set by the test before the backend is installed; platform::Ok by default.
    int result = platform::Ok;

private:
    platform::StorageSystem &m_inner;
};

class WatchedBackend : public platform::Backend
{
public:
    platform::VideoSystem &video() override { return m_sim.video(); }
    platform::AudioSystem &audio() override { return m_sim.audio(); }
    platform::StorageSystem &storage() override { return m_storage; }
    platform::DeviceNotifications &notifications() override { return m_sim.notifications(); }
    WatchedStorage &watched() { return m_storage; }

private:
    platform::sim::SimBackend m_sim;
    // m_sim is declared before m_storage, so it is constructed first and m_storage wraps a live
    // storage object.
    WatchedStorage m_storage{m_sim.storage()};
};

} // namespace

class TstDriveFlush : public QObject
{
    Q_OBJECT
private slots:
    // Clears the installed backend after each case so the next case does not use this one.
    void cleanup() { platform::setBackend(nullptr); }

    void flushAfterBothFiles_data()
    {
        QTest::addColumn<int>("flushResult");
        QTest::addColumn<int>("expected");
        QTest::newRow("flushed") << int(platform::Ok) << int(PackageTransfer::Ok);
        // A code other than platform::Ok must turn the copy into CopyFailed.
        QTest::newRow("flush fails") << -5 /* EIO */ << int(PackageTransfer::CopyFailed);
    }

    void flushAfterBothFiles()
    {
        QFETCH(int, flushResult);
        QFETCH(int, expected);
        auto backend = std::make_unique<WatchedBackend>();
        WatchedStorage &storage = backend->watched();
        storage.result = flushResult;
        // Ownership of the backend moves to platform, while storage stays a reference into it,
        // valid until cleanup clears the backend.
        platform::setBackend(std::move(backend));

        QTemporaryDir folder;
        const QString package = folder.filePath(QStringLiteral("pkg.zip"));
        QFile file(package);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(70000, 'p')) == 70000);
        file.close();
        const QString drive = folder.filePath(QStringLiteral("drive"));
        QVERIFY(QDir().mkpath(drive));

        if (flushResult != platform::Ok)
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression("^copy package fail: cannot flush"));
        QCOMPARE(int(PackageTransfer::transferNow(package, drive)), expected);
        // Exactly one flush, made after both files exist, whether or not the flush succeeds.
        QCOMPARE(storage.flushes, QStringList{drive + QStringLiteral(":output.zip,MD5.txt")});
    }
};

QTEST_GUILESS_MAIN(TstDriveFlush)
#include "tst_driveflush.moc"
