#include "tests/soak/upgradesoak.h"

#include <QTemporaryDir>
#include <QtTest>

// A short fault soak with a fixed seed, so a failure can be replayed.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void upgradesUnderRandomFaults()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const UpgradeSoak::Result result = UpgradeSoak(dir.path()).run(100, 20261212);
        QCOMPARE(result.upgrades, 100);
        QVERIFY2(result.violations == 0, qPrintable(result.problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
