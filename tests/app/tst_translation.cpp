/*
 * Checks which compiled-in translation file each locale gets and that both files load from the
 * resources. It also checks that chosen texts shown during a failed upgrade have a Chinese
 * translation under exactly the source text and context the code uses.
 */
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
        // Every Chinese locale gets the Chinese file, whatever its script or country, including
        // traditional script in Taiwan and Singapore. Every other language, the C locale included,
        // gets the English file.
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
        // The ":/" paths are Qt resources, so both files must be built into the program.
        QVERIFY(eng.load(QStringLiteral(":/translator/lang_Eng.qm")));
        QVERIFY(chs.load(QStringLiteral(":/translator/lang_Chs.qm")));
    }

    // Texts the user meets when an upgrade goes wrong: a source text that
    // drifted from the code would show in English in the Chinese program.
    void upgradeProblemsInChinese_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("close question")
            << "Widget"
            << "A firmware upgrade is in progress. Closing now may leave the camera unusable. "
               "Close anyway?"
            << QString::fromUtf8("固件升级正在进行。现在关闭可能导致摄像头无法使用。仍要关闭吗？");
        QTest::newRow("unknown serial") << "Widget"
                                        << "Unknown" << QString::fromUtf8("未知");
        QTest::newRow("copy failed") << "UpgradeSequence"
                                     << "The package could not be copied to the camera: %1"
                                     << QString::fromUtf8("无法将升级包复制到摄像头：%1");
        QTest::newRow("drive stayed")
            << "UpgradeSequence"
            << "The camera's drive did not go away. Reconnect the camera and try again."
            << QString::fromUtf8("摄像头的 U 盘未消失。请重新连接摄像头后再试。");
    }
    void upgradeProblemsInChinese()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        QTranslator chs;
        QVERIFY(chs.load(QStringLiteral(":/translator/lang_Chs.qm")));
        // translate returns an empty string when context or source differs even slightly, so any
        // change to the source text in the code makes this comparison fail. The "%1" placeholder
        // must survive in the translation so the message can still be filled in.
        QCOMPARE(chs.translate(context.toUtf8().constData(), source.toUtf8().constData()), chinese);
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
