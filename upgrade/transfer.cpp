#include "upgrade/transfer.h"

#include "upgrade/firmwarepackage.h"

#include "platform/platform.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QtDebug>

#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// State shared between run() and its worker, kept alive by both so that
// neither depends on the other's lifetime.
struct PackageTransfer::Job {
    std::atomic_bool cancel{false};
    QEventLoop *loop = nullptr;
};

PackageTransfer::PackageTransfer(QObject *parent) : QObject(parent) {}

PackageTransfer::~PackageTransfer()
{
    cancel();
}

void PackageTransfer::cancel()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    if (m_job->loop)
        m_job->loop->quit();
}

namespace
{

constexpr qint64 kBlockSize = 1 << 20;

// Copies up to `length` bytes from the current position of one file to the
// other inside the kernel, where the system offers it. The bytes copied
// (0 at the end of the source), or -1 when this way is not available.
qint64 copyInKernel(QFile &source, QFile &output, qint64 length)
{
#ifdef Q_OS_LINUX
    const ssize_t n =
        ::copy_file_range(source.handle(), nullptr, output.handle(), nullptr, size_t(length), 0);
    if (n >= 0)
        return n;
#else
    Q_UNUSED(source)
    Q_UNUSED(output)
    Q_UNUSED(length)
#endif
    return -1;
}

// Copies the package block by block, reporting the percentage done. Deletes
// an old copy first.
PackageTransfer::Result copyPackage(const QString &packagePath, const QString &target,
                                    const std::function<void(int)> &progress,
                                    const std::atomic_bool *cancel)
{
    QFile source(packagePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // The digest side reports "file open error." for the same file.
        qCritical() << "copy package fail" << packagePath;
        return PackageTransfer::CopyFailed;
    }
    if (QFile::exists(target))
        QFile::remove(target);
    QFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCritical() << "copy package fail" << target << output.errorString();
        return PackageTransfer::CopyFailed;
    }
    const qint64 size = source.size();
    std::vector<char> block;
    bool kernelCopy = true;
    int reported = -1;
    for (qint64 done = 0; done < size;) {
        if (cancel && *cancel)
            return PackageTransfer::Cancelled;
        qint64 n = kernelCopy ? copyInKernel(source, output, kBlockSize) : -1;
        if (n < 0) {
            // Not offered between these files: copy through a buffer.
            kernelCopy = false;
            block.resize(kBlockSize);
            n = source.read(block.data(), kBlockSize);
            if (n > 0 && output.write(block.data(), n) != n) {
                qCritical() << "copy package fail:" << output.errorString();
                return PackageTransfer::CopyFailed;
            }
        }
        if (n <= 0) {
            qCritical() << "copy package fail: read" << done << "of" << size;
            return PackageTransfer::CopyFailed;
        }
        done += n;
        const int percent = int(done * 100 / size);
        if (progress && percent != reported)
            progress(reported = percent);
    }
    output.close();
    if (output.error() != QFileDevice::NoError) {
        qCritical() << "copy package fail:" << output.errorString();
        return PackageTransfer::CopyFailed;
    }
    if (progress && reported != 100)
        progress(100);
    return PackageTransfer::Ok;
}

} // namespace

PackageTransfer::Result PackageTransfer::transferNow(const QString &packagePath,
                                                     const QString &driveRoot,
                                                     const std::function<void(int)> &progress,
                                                     const std::atomic_bool *cancel)
{
    // The digest (of the package on this computer) is computed beside the
    // copy, so the two reads of the package overlap instead of adding up.
    QByteArray digest;
    std::atomic_bool stopHashing{false};
    std::unique_ptr<QThread> hasher(QThread::create(
        [&] { digest = firmwarepackage::fileMd5(packagePath, kBlockSize, &stopHashing); }));
    hasher->start();
    const QString target =
        driveRoot + QLatin1Char('/') + QLatin1String(firmwarepackage::kPackageName);
    const Result copied = copyPackage(packagePath, target, progress, cancel);
    if (copied != Ok)
        stopHashing = true;
    hasher->wait();
    if (copied != Ok)
        return copied;
    if (cancel && *cancel)
        return Cancelled;
    if (digest.isEmpty()) {
        // The package changed under the copy, or could no longer be read.
        qCritical() << "copy package fail: cannot hash" << packagePath;
        return CopyFailed;
    }

    const QString checksum =
        driveRoot + QLatin1Char('/') + QLatin1String(firmwarepackage::kChecksumName);
    if (!firmwarepackage::writeChecksumFile(checksum, digest)) {
        qCritical() << "write MD5.txt fail" << checksum;
        return ChecksumFailed;
    }
    // The camera takes the drive back once it has seen the files: they must
    // be on its device by then, not in this computer's cache.
    if (platform::backend().storage().flushVolume(driveRoot) != platform::Ok) {
        qCritical() << "copy package fail: cannot flush" << driveRoot;
        return CopyFailed;
    }
    return Ok;
}

PackageTransfer::Result PackageTransfer::run(const QString &packagePath, const QString &driveRoot)
{
    auto job = std::make_shared<Job>();
    m_job = job;
    Result result = CopyFailed;
    QPointer<PackageTransfer> self(this);
    QThread *worker = QThread::create([job, self, packagePath, driveRoot, &result] {
        result = transferNow(
            packagePath, driveRoot,
            [self](int percent) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, percent] {
                        if (self)
                            emit self->progress(percent);
                    },
                    Qt::QueuedConnection);
            },
            &job->cancel);
    });

    QEventLoop loop;
    job->loop = &loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // exec() returns early when cancel() quits it, or at once when the
    // application is already leaving its loops; the worker is told to stop
    // and awaited either way, since it writes to `result`.
    if (!worker->isFinished())
        loop.exec();
    job->loop = nullptr;
    if (!worker->isFinished()) {
        job->cancel = true;
        worker->wait();
    }
    delete worker;
    if (job->cancel)
        return Cancelled;
    if (self)
        m_job.reset();
    return result;
}
