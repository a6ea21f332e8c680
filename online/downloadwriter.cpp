/*
 * Moves download data from the owner's thread to a disk-writing thread through a fixed pool of
 * reusable blocks. The owner takes a block with freeBlock(), fills it and hands it over with
 * submit(). The thread writes queued blocks in order, adds them to the digest when asked, and
 * returns them through a done list. start() must come first, and finish() or cancel() ends the
 * file. A generation number, raised by each cancel(), lets the owner ignore a report from a file
 * it has already given up.
 */
#include "downloadwriter.h"

#include "device/timescale.h"

#include <QMetaObject>
#include <QThread>

namespace
{
#ifdef Q_OS_WIN
// Gives scanners that open a freshly closed file time to let go of it before
// the rename that follows.
constexpr int kAfterCloseMs = 400;
#endif
} // namespace

DownloadWriter::DownloadWriter(QObject *parent) : QObject(parent), m_blocks(kBlockCount) {}

DownloadWriter::~DownloadWriter()
{
    // Joins the thread before the members go away, since run() uses the file, the digest and the
    // queue.
    cancel();
}

bool DownloadWriter::start(const QString &path, bool withMd5)
{
    cancel();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    m_md5.reset();
    m_free.clear();
    for (QByteArray &block : m_blocks) {
        // Resizing only when the size differs keeps the buffers allocated from one file to the
        // next.
        if (block.size() != kBlockBytes)
            block.resize(kBlockBytes);
        m_free.push_back(&block);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_done.clear();
        m_finishing = false;
        m_cancelled = false;
    }
    // cancel() above has already raised m_generation, so this thread's report can be told apart
    // from any earlier one.
    m_thread = std::thread(&DownloadWriter::run, this, m_generation, withMd5);
    return true;
}

QByteArray *DownloadWriter::freeBlock()
{
    if (m_free.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes every written block in one lock: with all 16 queued and 3 written, m_free gets
        // those 3 and m_done is left empty.
        m_free.swap(m_done);
    }
    if (m_free.empty())
        return nullptr;
    QByteArray *block = m_free.back();
    m_free.pop_back();
    return block;
}

void DownloadWriter::submit(QByteArray *block, int used)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({block, used});
    }
    m_wake.notify_one();
}

void DownloadWriter::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
}

void DownloadWriter::cancel()
{
    ++m_generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        m_queue.clear();
    }
    m_wake.notify_one();
    // Joined before closing, since the thread may still be writing to the file.
    stopThread();
    if (m_file.isOpen())
        m_file.close();
}

void DownloadWriter::stopThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void DownloadWriter::run(int generation, bool withMd5)
{
    bool ok = true;
    QString error;
    for (;;) {
        Pending pending{nullptr, 0};
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_cancelled || m_finishing || !m_queue.empty(); });
            // Checked before the queue, so a cancel drops queued blocks without flushing; cancel()
            // closes the file itself.
            if (m_cancelled)
                return;
            if (m_queue.empty())
                break; // finishing, nothing left
            pending = m_queue.front();
            m_queue.pop_front();
        }
        if (withMd5)
            m_md5.addData(pending.block->constData(), pending.used);
        // After a failed write, later blocks are hashed but not written, and they are still
        // returned so the reader is not left without blocks.
        if (ok && m_file.write(pending.block->constData(), pending.used) != pending.used) {
            ok = false;
            error = m_file.errorString();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back(pending.block);
        }
        QMetaObject::invokeMethod(
            this, [this] { emit blockFreed(); }, Qt::QueuedConnection);
    }
    if (!m_file.flush() && ok) {
        ok = false;
        error = m_file.errorString();
    }
    m_file.close();
#ifdef Q_OS_WIN
    QThread::msleep(timescale::ms(kAfterCloseMs));
#endif
    const QByteArray md5 = withMd5 ? m_md5.result().toHex() : QByteArray();
    // The thread is joined on the owner's thread before the report is
    // handled; a report of a file given up meanwhile is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, ok, md5, error, generation] {
            if (generation != m_generation)
                return;
            // Joins the thread, which by now only has to return, so isActive() is false when
            // finished() arrives.
            stopThread();
            emit finished(ok, md5, error);
        },
        Qt::QueuedConnection);
}
