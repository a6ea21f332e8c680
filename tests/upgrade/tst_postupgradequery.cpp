/*
 * Tests PostUpgradeQuery, which calls a discovery callback on a timer and also checks a callback
 * that says whether an upgrade is running. Each row checks how many ticks run, that at least that
 * much time passes, and how many discovery calls are made.
 */
#include "upgrade/postupgradequery.h"

#include "device/timescale.h"

#include <QtTest>

class TestPostUpgradeQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { timescale::divisor() = 100; } // 3000 ms become 30 ms

    void stopsAfter_data()
    {
        QTest::addColumn<int>("foundOnTick"); // 0: never
        QTest::addColumn<bool>("upgrading");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("discoveries");
        QTest::newRow("nothing found: three ticks") << 0 << false << 3 << 3;
        QTest::newRow("found on the second tick") << 2 << false << 2 << 2;
        QTest::newRow("an upgrade is running") << 0 << true << 1 << 0;
    }
    void stopsAfter()
    {
        QFETCH(int, foundOnTick);
        QFETCH(bool, upgrading);
        QFETCH(int, ticks);
        QFETCH(int, discoveries);
        int found = 0;
        // Discovery returns 1 only on call number foundOnTick, so 0 never finds anything. With an
        // upgrade running, one tick is logged but discovery is never called.
        PostUpgradeQuery query([&] { return ++found == foundOnTick ? 1 : 0; },
                               [&] { return upgrading; });
        for (int i = 0; i < ticks; ++i)
            QTest::ignoreMessage(QtInfoMsg, "queryAfterUpgraded");
        QElapsedTimer timer;
        timer.start();
        query.start();
        QTRY_VERIFY(!query.isActive());
        QVERIFY(timer.elapsed() >= ticks * 30);
        QTest::qWait(100); // no tick after the stop
        QCOMPARE(found, discoveries);
    }
};

QTEST_GUILESS_MAIN(TestPostUpgradeQuery)
#include "tst_postupgradequery.moc"
