#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Writes a download into its file on a thread of its own, so that a slow or
// busy disk never holds up the event loop, and takes the MD5 of what it
// writes. The reader fills blocks from a small, fixed set that is reused:
// when every block waits for the disk, the reader stops taking data until
// blockFreed() says one is free again.
class DownloadWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBlockBytes = 1024 * 1024;
    static constexpr int kBlockCount = 16;

    explicit DownloadWriter(QObject *parent = nullptr);
    // Discards whatever is still queued and waits for the thread.
    ~DownloadWriter() override;

    // Opens (truncates) the file and starts the writing thread; with
    // withMd5 the thread also takes the digest. Only one file at a time;
    // false when the file cannot be opened.
    bool start(const QString &path, bool withMd5);
    bool isActive() const { return m_thread.joinable(); }

    // A free block to fill, or null when all of them wait for the disk.
    QByteArray *freeBlock();
    // Queues the first used bytes of a block taken from freeBlock().
    void submit(QByteArray *block, int used);
    // After the last block: the thread writes what is queued, closes the
    // file and then emits finished().
    void finish();
    // Stops at once: queued blocks are dropped and the file closed; no
    // finished() follows.
    void cancel();

signals:
    void blockFreed();
    // ok: every byte reached the file and it closed cleanly; md5: lower-case
    // hexadecimal digest of everything submitted, empty without withMd5.
    void finished(bool ok, const QByteArray &md5, const QString &error);

private:
    struct Pending {
        QByteArray *block;
        int used;
    };
    void run(int generation, bool withMd5);
    void stopThread();

    std::vector<QByteArray> m_blocks;
    std::vector<QByteArray *> m_free; // reader side only
    QFile m_file;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
    std::thread m_thread;
    int m_generation = 0; // owner's thread only: which file a report belongs to
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue;      // guarded by m_mutex
    std::vector<QByteArray *> m_done; // written, guarded by m_mutex
    bool m_finishing = false;         // guarded by m_mutex
    bool m_cancelled = false;         // guarded by m_mutex
};
