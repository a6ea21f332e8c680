#include "online/downloadwriter.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

// The writer's thread against a real file: blocks are bounded and reused,
// everything submitted arrives in order, and the digest is of what arrived.
class TstDownloadWriter : public QObject
{
    Q_OBJECT
private slots:
    void boundedBlocksArriveInOrder();
    void cancelDropsTheRest();
    void unwritableFile();
};

namespace
{
// Fills a whole block with a pattern that differs from block to block.
void fill(QByteArray *block, int index)
{
    for (int i = 0; i < block->size(); ++i)
        (*block)[i] = char((i * 13 + index * 101) & 0xff);
}
} // namespace

void TstDownloadWriter::boundedBlocksArriveInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    DownloadWriter writer;
    QSignalSpy freed(&writer, &DownloadWriter::blockFreed);
    QSignalSpy finished(&writer, &DownloadWriter::finished);
    QVERIFY(writer.start(path, true));

    // Every block is handed out once; then the reader has to wait.
    std::vector<QByteArray *> taken;
    while (QByteArray *block = writer.freeBlock())
        taken.push_back(block);
    QCOMPARE(int(taken.size()), DownloadWriter::kBlockCount);

    QByteArray expected;
    int index = 0;
    for (QByteArray *block : taken) {
        fill(block, index++);
        expected += *block;
        writer.submit(block, block->size());
    }
    // Written blocks come back for reuse, announced by blockFreed().
    QVERIFY(freed.wait(60000));
    QByteArray *again = writer.freeBlock();
    QVERIFY(again);
    fill(again, index++);
    const int tail = 4097;
    expected += again->left(tail);
    writer.submit(again, tail);
    writer.finish();

    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(finished.at(0).at(1).toByteArray(),
             QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected);
}

void TstDownloadWriter::cancelDropsTheRest()
{
    QTemporaryDir dir;
    DownloadWriter writer;
    QSignalSpy finished(&writer, &DownloadWriter::finished);
    QVERIFY(writer.start(dir.filePath(QStringLiteral("out")), false));
    QByteArray *block = writer.freeBlock();
    writer.submit(block, 100);
    writer.finish();
    writer.cancel(); // before its report is handled: no report at all
    QVERIFY(!writer.isActive());
    QTest::qWait(100);
    QVERIFY(finished.isEmpty());

    // The same writer serves the next file.
    QVERIFY(writer.start(dir.filePath(QStringLiteral("next")), false));
    block = writer.freeBlock();
    writer.submit(block, 10);
    writer.finish();
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("next"))).size(), qint64(10));
}

void TstDownloadWriter::unwritableFile()
{
    DownloadWriter writer;
    QVERIFY(!writer.start(QStringLiteral("/nonexistent-folder/out"), false));
    QVERIFY(!writer.isActive());
    // A device that takes nothing: the failure is reported, not hidden.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    QSignalSpy finished(&writer, &DownloadWriter::finished);
    QVERIFY(writer.start(QStringLiteral("/dev/full"), false));
    QByteArray *block = writer.freeBlock();
    writer.submit(block, block->size());
    writer.finish();
    QVERIFY(finished.wait(60000));
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(!finished.at(0).at(2).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TstDownloadWriter)
#include "tst_downloadwriter.moc"
