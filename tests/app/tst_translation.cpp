#include "app/translation.h"

#include <QTranslator>
#include <QtTest>

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void fileForLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("file");
        const QString chs = QStringLiteral(":/translator/lang_Chs.qm");
        const QString eng = QStringLiteral(":/translator/lang_Eng.qm");
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << chs;
        QTest::newRow("zh_TW traditional")
            << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan) << chs;
        QTest::newRow("zh_SG") << QLocale(QLocale::Chinese, QLocale::Singapore) << chs;
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << eng;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << eng;
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << eng;
        QTest::newRow("C") << QLocale::c() << eng;
    }

    void fileForLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, file);
        QCOMPARE(translationFileFor(locale), file);
    }

    void bothFilesAreCompiledIn()
    {
        QTranslator eng, chs;
        QVERIFY(eng.load(QStringLiteral(":/translator/lang_Eng.qm")));
        QVERIFY(chs.load(QStringLiteral(":/translator/lang_Chs.qm")));
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
