#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Places a firmware package on the camera's drive: the package as
// "output.zip" and its digest in "MD5.txt". The work runs on a worker thread
// while the caller's thread keeps its event loop turning.
class PackageTransfer : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Ok = 0,
        CopyFailed,     // the package could not be read or "output.zip" not written
        ChecksumFailed, // "MD5.txt" could not be written
        Cancelled,      // cancel() was called while the work ran
    };
    Q_ENUM(Result)

    explicit PackageTransfer(QObject *parent = nullptr);
    ~PackageTransfer() override;

    // Copies the package to <driveRoot>/output.zip (replacing an old file),
    // hashing the bytes as they pass, then writes <driveRoot>/MD5.txt. Spins a
    // local event loop until the worker ends; progress() reports the copy.
    // Failures are logged at critical level.
    Result run(const QString &packagePath, const QString &driveRoot);

    // The same work on the calling thread, without an event loop. progress
    // gets the percentage copied; cancel, when set, stops the copy; error,
    // when set, receives the system's reason for a failure.
    static Result transferNow(const QString &packagePath, const QString &driveRoot,
                              const std::function<void(int)> &progress = {},
                              const std::atomic_bool *cancel = nullptr, QString *error = nullptr);

    // The system's reason for the last failed run() (e.g. no space left).
    QString errorString() const { return m_error; }

public slots:
    // Ends a running transfer early; run() then returns Cancelled.
    void cancel();

signals:
    void progress(int percent);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    QString m_error;
};
