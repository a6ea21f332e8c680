/*
 * Tests the upgrade history stored in an INI file and the table model that shows it.
 * UpgradeHistory writes each record into a numbered group from 1 to 100, and startorder/StartNum
 * names the group for the next write. The tests read the file back through load() and also
 * directly through QSettings. They cover hand-edited StartNum values, oversized files and an
 * unwritable path, then give a list to CUpdateModelEx and check its columns, headers, refresh and
 * translation.
 */
#include "upgrade/cupdatemodelex.h"
#include "upgrade/upgradehistory.h"

#include "app/translation.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace
{

// Builds record n with every field taken from n, so records can be told apart after a load. The
// date is n seconds after a fixed base time, so a higher n is also a later date.
CDeviceUpgradeBean record(int n, int status = 0)
{
    CDeviceUpgradeBean bean;
    bean.strDevName = QStringLiteral("Camera %1").arg(n);
    bean.strCurVersion = QStringLiteral("V1.%1").arg(n);
    bean.strNewVersion = QStringLiteral("/pkg/%1.zip").arg(n);
    bean.nStatus = status;
    bean.strDate = QDateTime(QDate(2026, 12, 12), QTime(10, 0))
                       .addSecs(n)
                       .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return bean;
}

// Reads the group number of the next write straight from the file. A missing or non-numeric key
// reads as 0.
int startNum(const QString &path)
{
    return QSettings(path, QSettings::IniFormat)
        .value(QStringLiteral("startorder/StartNum"))
        .toInt();
}

// The record numbers of a loaded list, taken from the device names.
QList<int> numbers(const QList<CDeviceUpgradeBean> &records)
{
    QList<int> result;
    // mid(7) skips the seven characters of "Camera ", so "Camera 42" gives 42 and an empty name
    // gives 0.
    for (const auto &bean : records)
        result << bean.strDevName.mid(7).toInt();
    return result;
}

// Counts down from `from` to `downTo`, both included: range(3, 1) is {3, 2, 1}, and the list is
// empty when from < downTo.
QList<int> range(int from, int downTo)
{
    QList<int> result;
    for (int i = from; i >= downTo; --i)
        result << i;
    return result;
}

// A null value removes the whole startorder group, as in a file with no StartNum. Any other text
// is written unchanged, so text that is not a number or is out of range reaches the file.
void setStartNum(const QString &path, const QString &value)
{
    QSettings settings(path, QSettings::IniFormat);
    if (value.isNull())
        settings.remove(QStringLiteral("startorder"));
    else
        settings.setValue(QStringLiteral("startorder/StartNum"), value);
}

// Plants raw bytes without going through QSettings. Returns true only if the file opened, was
// truncated and got every byte.
bool writeRaw(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace

// m_dir lives as long as the test object, so every test uses one temporary folder. Only the
// history file is removed between tests.
class TestHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // init() sets this before each test and cleanup() deletes the file, so each test starts with
    // no history file.
    QString m_path;

private slots:
    void init() { m_path = m_dir.filePath(QStringLiteral("upgradeHistory.ini")); }
    void cleanup() { QFile::remove(m_path); }

    void firstRecordGoesToGroupOne()
    {
        // Status 1 and the exact key names are checked on the raw file. Record 1's date is one
        // second past the base time.
        UpgradeHistory history(m_path);
        QVERIFY(history.load().isEmpty()); // missing file
        history.append(record(1, 1));
        QCOMPARE(startNum(m_path), 2);
        QSettings settings(m_path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("1"));
        QCOMPARE(settings.value("DevName").toString(), QStringLiteral("Camera 1"));
        QCOMPARE(settings.value("CurVersion").toString(), QStringLiteral("V1.1"));
        QCOMPARE(settings.value("NewVersion").toString(), QStringLiteral("/pkg/1.zip"));
        QCOMPARE(settings.value("Status").toInt(), 1);
        QCOMPARE(settings.value("Date").toString(), QStringLiteral("2026/12/12 10:00:01"));
    }

    void ringWrapsAtOneHundred()
    {
        // 99 appends fill groups 1..99 and leave StartNum at 100. Record 100 goes to group 100 and
        // wraps StartNum to 1, so record 101 overwrites group 1 and StartNum becomes 2.
        UpgradeHistory history(m_path);
        for (int i = 1; i <= 99; ++i)
            history.append(record(i));
        QCOMPARE(startNum(m_path), 100);
        history.append(record(100));
        QCOMPARE(startNum(m_path), 1);
        QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("100/DevName").toString(),
                 QStringLiteral("Camera 100"));
        history.append(record(101));
        QCOMPARE(startNum(m_path), 2);
        QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("1/DevName").toString(),
                 QStringLiteral("Camera 101"));
    }

    void loadIsNewestFirst_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        // Each row gives the number of records to append and the record numbers load() should
        // return, newest first. Past 100 records the oldest are overwritten, so 105 appends keep
        // only 100.
        QTest::newRow("3 records") << 3 << range(3, 1);
        QTest::newRow("100 records") << 100 << range(100, 1);
        // Groups 5..1 hold records 105..101, groups 100..6 records 100..6.
        QTest::newRow("105 records") << 105 << range(105, 6);
    }

    void loadIsNewestFirst()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        UpgradeHistory history(m_path);
        for (int i = 1; i <= count; ++i)
            history.append(record(i));
        const QList<CDeviceUpgradeBean> loaded = history.load();
        QCOMPARE(numbers(loaded), expected);
        // Checks on a second field that the first entry is the newest record.
        QCOMPARE(loaded.first().strCurVersion, QStringLiteral("V1.%1").arg(count));
    }

    void clearLeavesEmptyFileAndRestarts()
    {
        UpgradeHistory history(m_path);
        history.append(record(1));
        history.append(record(2));
        // clear() leaves a zero-byte file rather than no file. The ring then restarts, so the next
        // record goes to group 1 and StartNum becomes 2.
        QVERIFY(history.clear());
        QVERIFY(QFile::exists(m_path));
        QCOMPARE(QFileInfo(m_path).size(), 0);
        QVERIFY(history.load().isEmpty());
        history.append(record(3));
        QCOMPARE(startNum(m_path), 2);
        QCOMPARE(numbers(history.load()), QList<int>{3});
    }

    void handEditedStartNum_data()
    {
        // Each row plants a StartNum that is not a group number from 1 to 100, or removes it.
        // Every row must give the same result.
        QTest::addColumn<QString>("edited");
        QTest::newRow("above the ring") << "150";
        QTest::newRow("negative") << "-4";
        QTest::newRow("int overflow high") << "2147483648";
        QTest::newRow("int overflow low") << "-2147483648";
        QTest::newRow("huge") << "99999999999999999999";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("missing") << QString();
    }

    // Three records in groups 1..3 and a StartNum edited by hand: the records
    // are all shown, none is overwritten, and the ring goes on after them.
    void handEditedStartNum()
    {
        QFETCH(QString, edited);
        UpgradeHistory history(m_path);
        for (int i = 1; i <= 3; ++i)
            history.append(record(i));
        // The edit comes after three appends, so the real next group is 4.
        setStartNum(m_path, edited);

        QCOMPARE(numbers(history.load()), range(3, 1));
        QVERIFY(history.append(record(4)));
        QCOMPARE(numbers(history.load()), range(4, 1));
        // StartNum comes back as 5 after record 4 lands in group 4, so the planted value did not
        // survive the write.
        QCOMPARE(startNum(m_path), 5);
    }

    // A full ring with a bad StartNum: the record after the newest (by date)
    // is the one replaced, and the loaded list is the one the page showed
    // with the new record on top and the replaced one gone.
    void fullRingWithBadStartNum()
    {
        UpgradeHistory history(m_path);
        for (int i = 1; i <= 130; ++i)
            history.append(record(i)); // groups 1..30 hold 101..130, 31..100 hold 31..100
        setStartNum(m_path, QStringLiteral("150"));
        QList<CDeviceUpgradeBean> shown = history.load();
        QCOMPARE(numbers(shown), range(130, 31));

        QVERIFY(history.append(record(131)));
        // The expected list is the list shown before, with 131 added on top and 31, the oldest,
        // dropped from the end.
        shown.prepend(record(131));
        shown.removeLast();
        QCOMPARE(numbers(history.load()), numbers(shown));
        QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("31/DevName").toString(),
                 QStringLiteral("Camera 131"));
    }

    // A file larger than any real history is not parsed: it reads as empty,
    // is set aside as ".bad" (replacing an older one) and the next record
    // starts a new file. A file at the limit is still read.
    void oversizedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("setAside");
        // The start is a valid history, so only the size decides whether the file is read.
        const QByteArray head = "[startorder]\nStartNum=2\n[1]\nDevName=";
        const qint64 cap = UpgradeHistory::kMaxFileBytes;
        QByteArray huge = head + QByteArray(int(cap), 'x') + "\n";
        QByteArray manyKeys = head + "Camera\n";
        // Adds small groups until the size passes the limit, so the file is too large even though
        // no single value is large.
        for (int i = 0; manyKeys.size() <= cap; ++i)
            manyKeys += "[g" + QByteArray::number(i) + "]\nk=v\n";
        QByteArray atCap = head + "Camera\nNote=";
        // Pads Note to exactly the limit: the limit, minus the bytes so far, minus one for the
        // newline. For example, if atCap is 50 bytes, it adds limit − 51 'y' bytes and then "\n".
        atCap += QByteArray(int(cap - atCap.size() - 1), 'y') + "\n";
        QTest::newRow("one huge value") << huge << true;
        QTest::newRow("many keys") << manyKeys << true;
        QTest::newRow("exactly at the limit") << atCap << false;
    }
    void oversizedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, setAside);
        UpgradeHistory history(m_path);
        const QString aside = history.setAsidePath();
        QCOMPARE(aside, m_path + ".bad");
        // An older .bad file is planted first. The size check below shows that the new content
        // replaced it.
        QVERIFY(writeRaw(aside, "older bad file"));
        QVERIFY(writeRaw(m_path, content));
        // A file at the limit is read as one record and leaves .bad alone. .bad is removed so the
        // next row starts clean.
        if (!setAside) {
            QCOMPARE(QFileInfo(m_path).size(), UpgradeHistory::kMaxFileBytes);
            QCOMPARE(history.load().size(), 1);
            QVERIFY(QFile::remove(aside));
            return;
        }
        // The warning must appear, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too large, set aside as"));
        QVERIFY(history.load().isEmpty());
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(QFileInfo(aside).size(), qint64(content.size()));

        // Appending to an oversized file sets it aside the same way.
        QVERIFY(writeRaw(m_path, content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too large, set aside as"));
        // Appending sets the oversized file aside and starts a new file, so the record lands in
        // group 1.
        QVERIFY(history.append(record(1)));
        QCOMPARE(startNum(m_path), 2);
        QCOMPARE(numbers(history.load()), QList<int>{1});
        QVERIFY(QFile::remove(aside));
    }

    // A history that cannot be written says so (the caller tells the user).
    void failedWriteIsReported()
    {
        // A plain file stands where the history's folder should be, so neither a write nor a read
        // can reach the history path.
        const QString blocker = m_dir.filePath(QStringLiteral("notafolder"));
        QVERIFY(writeRaw(blocker, "x"));
        UpgradeHistory history(blocker + QStringLiteral("/upgradeHistory.ini"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^write upgrade history fail"));
        QVERIFY(!history.append(record(1)));
        QVERIFY(history.load().isEmpty());
        QVERIFY(QFile::remove(blocker));
    }

    // Records without a device name (an upgrade begun in drive mode) are
    // loaded again in both turns of the ring.
    void recordsWithoutNameSurvive()
    {
        UpgradeHistory history(m_path);
        // Names are cleared for record 50 (first turn) and record 102 (second turn, group 2). The
        // order is read from the version text because those names are empty.
        for (int i = 1; i <= 103; ++i) {
            CDeviceUpgradeBean bean = record(i);
            if (i == 50 || i == 102)
                bean.strDevName.clear();
            history.append(bean);
        }
        const QList<CDeviceUpgradeBean> loaded = history.load();
        QList<int> order;
        for (const auto &bean : loaded)
            order << bean.strCurVersion.mid(3).toInt();
        QCOMPARE(order, range(103, 4));
        // Newest first, so index 1 is record 102 and index 53 is record 50.
        QVERIFY(loaded.at(1).strDevName.isEmpty());
        QVERIFY(loaded.at(103 - 50).strDevName.isEmpty());
    }

    void missingStatusReadsAsSuccess()
    {
        UpgradeHistory history(m_path);
        history.append(record(1, 1));
        // Only the Status key is removed, so load() must fill in 0 for the missing value.
        QSettings(m_path, QSettings::IniFormat).remove(QStringLiteral("1/Status"));
        QCOMPARE(history.load().first().nStatus, 0);
    }

    void modelShowsFiveTextColumns()
    {
        // The model reads the test's own list through a pointer, so clearing the list and calling
        // refresh() shows zero rows. Status 1 shows as failed and 0 as succeeded.
        QList<CDeviceUpgradeBean> records{record(2, 1), record(1, 0)};
        CUpdateModelEx model(&records);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 5);
        const QStringList row0{"Camera 2", "V1.2", "/pkg/2.zip", "Upgrade failed",
                               "2026/12/12 10:00:02"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(model.data(model.index(0, c)).toString(), row0.at(c));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("Upgrade succeeded"));

        // Text only: no other roles, nothing outside the list.
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());

        const QStringList titles{"Device name", "Pre-upgrade version", "Upgrade version",
                                 "Upgrade results", "Time"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles.at(c));
        // The vertical header gives row numbers starting at 1, so section 1 reads 2.
        QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);

        // The model follows the list after a refresh.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        records.clear();
        model.refresh();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.data(model.index(0, 0)).isValid());
    }

    void modelInChinese()
    {
        // The translator is installed before the model is built and removed at the end, so later
        // tests see English.
        QTranslator translator;
        QVERIFY(translator.load(translationFileFor(QLocale(QLocale::Chinese))));
        QCoreApplication::installTranslator(&translator);
        QList<CDeviceUpgradeBean> records{record(1, 0), record(2, 1)};
        CUpdateModelEx model(&records);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("设备名称"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("状态"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QString::fromUtf8("升级成功"));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QString::fromUtf8("升级失败"));
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
