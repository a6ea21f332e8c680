/*
 * Runs the command line end to end against the simulated camera, packages built on disk and a
 * cloud emulator, and checks its exit codes, printed text, the camera's state and the recorded
 * upgrade history. Each run() call builds a fresh CommandLine over two strings that stand in for
 * stdout and stderr. It also installs a prompt callback that records the last printed line as the
 * question and hands back the next scripted answer. initTestCase builds the newer and older
 * packages once. init gives every test function and data row its own data folder and a new
 * SimFixture, so history starts empty and faults never carry over.
 */
#include "cli/commandline.h"

#include "app/apppaths.h"
#include "device/timescale.h"
#include "tests/online/cloudfixture.h"
#include "tests/support/simfixture.h"
#include "tests/upgrade/packagefixture.h"
#include "upgrade/upgradehistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <quazip/quazipfile.h>

using platform::sim::SimCamera;

// The command line against the simulated camera through the real device and
// upgrade classes, with its data folder in a temporary directory.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Package with software version 2.1.0.250101, which the tests treat as newer than the camera's
    // firmware, so only the confirmation is asked.
    QString m_newer;
    // Package with software version 1.1.0.230101, which makes the command line ask the extra
    // older-package question before the confirmation.
    QString m_older;
    // Recreated in init and destroyed in cleanup, so each test and data row sees a camera in its
    // starting state with no faults set.
    std::unique_ptr<SimFixture> m_sim;
    // Text written to the standard output of the last run; cleared at the start of every run().
    QString m_out;
    QString m_err;
    // Prompt lines shown during the last run, one per question asked.
    QStringList m_questions;
    // Answers are taken from the front, one per question; run() never clears them, so a test fills
    // them before calling run().
    QStringList m_answers;

    // The terminal flag selects terminal-style output, where progress rewrites the current line.
    // prepare gets the CommandLine before it runs, so a test can set the working directory or keep
    // a pointer to it. The return value is the exit code.
    int run(const QStringList &arguments, std::function<void(CommandLine &)> prepare = {},
            bool terminal = false)
    {
        m_out.clear();
        m_err.clear();
        m_questions.clear();
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        CommandLine commandLine(out, err, terminal);
        commandLine.setAsk([this, &out] {
            // The prompt is still buffered in the stream; without the flush, m_out would not yet
            // hold it.
            out.flush();
            // The prompt has no trailing newline, so the text after the last newline is the
            // question; for "Copying\nAre you sure?" that is "Are you sure?".
            m_questions << m_out.section(QLatin1Char('\n'), -1);
            // Once the scripted answers run out, an empty string is returned; the "no answer at
            // all" row relies on it counting as a decline.
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        if (prepare)
            prepare(commandLine);
        // The program name is prepended as the first argument, as a real argv would have it.
        return commandLine.run(QStringList{QStringLiteral("camkeeper")} + arguments);
    }

    // Reads back the records from the history file at UpgradeHistory's default path, the file the
    // command line appends to.
    QList<CDeviceUpgradeBean> history() const
    {
        return UpgradeHistory(UpgradeHistory::defaultPath()).load();
    }

    SimCamera &camera() { return m_sim->camera(); }

    // A package large enough for the download's size check (it does not compress).
    QByteArray onlinePackage()
    {
        const QString path = m_dir.filePath(QStringLiteral("online.zip"));
        // The zip is built only on the first call and then reused, so both online tests download
        // the same bytes.
        if (!QFile::exists(path))
            makeZip(path, {{QStringLiteral("Version"),
                            "SystemVersion:2.0.0\r\nSoftwareVersion:2.1.0.250101\r\n"},
                           {QStringLiteral("firmware.img"), cloudtest::packageBytes(300 * 1024)}});
        return readFile(path);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("camkeeper"));
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        timescale::divisor() = 200;
        m_newer = m_dir.filePath(QStringLiteral("newer.zip"));
        m_older = m_dir.filePath(QStringLiteral("older.zip"));
        // A failure here aborts the whole run, since every upgrade test needs both packages.
        QVERIFY(makePackage(m_newer, QStringLiteral("2.0.0"), QStringLiteral("2.1.0.250101")));
        QVERIFY(makePackage(m_older, QStringLiteral("1.0.0"), QStringLiteral("1.1.0.230101")));
    }
    void init()
    {
        // The folder name carries the test function and data tag, for example
        // "data-usage-version", so each row gets its own settings, logs and history.
        const QString data = m_dir.filePath(QStringLiteral("data-%1-%2")
                                                .arg(QTest::currentTestFunction())
                                                .arg(QTest::currentDataTag()));
        QDir().mkpath(data);
        AppPaths::setCurrent({data, data + QStringLiteral("/dmp"), false});
        // The fixture is created after the paths are set, and the camera starts in video mode,
        // which several tests compare against.
        m_sim = std::make_unique<SimFixture>();
        m_answers.clear();
    }
    // Tears the simulated camera down before the next init builds a new one.
    void cleanup() { m_sim.reset(); }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // A substring expected in stdout when the code is 0, and in stderr otherwise.
        QTest::addColumn<QString>("printed");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "camkeeper 9.8.7";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--upgrade <PACKAGE>";
        QTest::newRow("no command") << QStringList{"--json"} << 1 << "no command";
        QTest::newRow("two commands") << QStringList{"--list", "--history"} << 1 << "one command";
        QTest::newRow("unknown") << QStringList{"--frobnicate"} << 1 << "frobnicate";
        // --json together with --upgrade is rejected, and the error names --json.
        QTest::newRow("json with upgrade")
            << QStringList{"--upgrade", m_newer, "--json"} << 1 << "--json";
        QTest::newRow("yes without upgrade") << QStringList{"--list", "--yes"} << 1 << "--yes";
        QTest::newRow("stray argument") << QStringList{"--list", "x"} << 1 << "unexpected";
        // --upgrade without its package is an error that mentions the option.
        QTest::newRow("missing value") << QStringList{"--upgrade"} << 1 << "upgrade";
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, printed);
        QCOMPARE(run(arguments), code);
        // On failure, both streams are shown to explain the mismatch.
        QVERIFY2((code == 0 ? m_out : m_err).contains(printed), qPrintable(m_out + m_err));
        // Usage errors must print nothing to stdout.
        if (code != 0)
            QVERIFY(m_out.isEmpty());
    }

    void isCommandOnlyForDoubleDashOptions()
    {
        QVERIFY(!CommandLine::isCommand({"camkeeper"}));
        // Qt's own single-dash options such as -platform do not make a command, while --list and
        // the short -h both do.
        QVERIFY(!CommandLine::isCommand({"camkeeper", "-platform", "offscreen"}));
        QVERIFY(CommandLine::isCommand({"camkeeper", "--list"}));
        QVERIFY(CommandLine::isCommand({"camkeeper", "-h"}));
    }

    void listAsJson()
    {
        QCOMPARE(run({"--list", "--json"}), 0);
        const QJsonArray cameras =
            QJsonDocument::fromJson(m_out.toUtf8()).object().value("cameras").toArray();
        QCOMPARE(cameras.size(), 1);
        const QJsonObject first = cameras.first().toObject();
        QCOMPARE(first.value("name").toString(), camera().description);
        QCOMPARE(first.value("version").toString(), camera().externalVersion);
        QCOMPARE(first.value("serial").toString(), camera().serialNumber);
        // The simulated camera starts in video mode, reported as "video".
        QCOMPARE(first.value("mode").toString(), QStringLiteral("video"));

        camera().enterDrive(false);
        QCOMPARE(run({"--list", "--json"}), 0);
        QCOMPARE(QJsonDocument::fromJson(m_out.toUtf8())
                     .object()["cameras"]
                     .toArray()
                     .first()
                     .toObject()["mode"]
                     .toString(),
                 QStringLiteral("drive"));

        camera().unplug();
        // With no camera, the exit code is NoCamera, yet the JSON is still printed with an empty
        // camera list.
        QCOMPARE(run({"--list", "--json"}), int(CommandLine::NoCamera));
        QVERIFY(QJsonDocument::fromJson(m_out.toUtf8()).object()["cameras"].toArray().isEmpty());
        // Without --json, the same case goes to stderr as a message.
        QCOMPARE(run({"--list"}), int(CommandLine::NoCamera));
        QVERIFY(m_err.contains("no camera"));
    }

    void upgradeSucceedsAndIsRecorded()
    {
        m_answers << "y";
        // A relative path is taken from the working directory given.
        QCOMPARE(run({"--upgrade", QFileInfo(m_newer).fileName()},
                     [this](CommandLine &commandLine) {
                         commandLine.setWorkingDirectory(m_dir.path());
                     }),
                 0);
        QCOMPARE(m_questions.size(), 1); // the confirmation only: the package is newer
        QVERIFY(m_questions.first().contains("Are you sure to upgrade now?"));
        QCOMPARE(camera().programVersion, QStringLiteral("2.1.0.250101"));
        // One line per step when the output is not a terminal.
        QVERIFY(m_out.contains("Copying package\nInstalling on the camera\n"));
        QVERIFY(m_out.endsWith("Upgrade succeeded\n"));

        const QList<CDeviceUpgradeBean> records = history();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().strDevName, camera().description);
        // The previous version recorded is the camera's version before the install.
        QCOMPARE(records.first().strCurVersion, QStringLiteral("V1.2.7"));
        // For a local package, the new version recorded is the package path; the online upgrade
        // below records the offered version number instead.
        QCOMPARE(records.first().strNewVersion, m_newer);
        QCOMPARE(records.first().nStatus, int(CDeviceUpgradeBean::UpgradeSucceeded));

        QCOMPARE(run({"--history", "--json"}), 0);
        const QJsonArray array = QJsonDocument::fromJson(m_out.toUtf8()).array();
        QCOMPARE(array.size(), 1);
        const QJsonObject entry = array.first().toObject();
        // keys() is sorted, so this checks that there are exactly these five fields, with none
        // extra.
        QCOMPARE(entry.keys(),
                 (QStringList{"device", "newVersion", "previousVersion", "result", "time"}));
        QCOMPARE(entry["result"].toString(), QStringLiteral("succeeded"));
        QCOMPARE(entry["newVersion"].toString(), m_newer);
    }

    void declinedQuestionsLeaveTheCameraAlone_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("questions");
        // Column "questions" is how many prompts appear before the run gives up.
        QTest::newRow("no to the confirmation") << false << QStringList{"n"} << 1;
        // With no answers scripted, run() answers with an empty string, which must count as a no.
        QTest::newRow("no answer at all") << false << QStringList{} << 1;
        QTest::newRow("no to the older package") << true << QStringList{"n"} << 1;
        // Accepting the older package leads to the confirmation, where "no" also declines.
        QTest::newRow("yes to older, no to confirm") << true << QStringList{"y", "no"} << 2;
    }
    void declinedQuestionsLeaveTheCameraAlone()
    {
        QFETCH(bool, older);
        QFETCH(QStringList, answers);
        QFETCH(int, questions);
        m_answers = answers;
        QCOMPARE(run({"--upgrade", older ? m_older : m_newer}), int(CommandLine::Declined));
        QCOMPARE(m_questions.size(), questions);
        if (older)
            QVERIFY(m_questions.first().startsWith(
                "This package is older than the installed firmware. Install it anyway?"));
        // A declined run leaves the camera in video mode, installs nothing and records no history.
        QCOMPARE(camera().state(), SimCamera::State::Video);
        QCOMPARE(camera().installs, 0);
        QVERIFY(history().isEmpty());
    }

    void yesAnswersBothQuestions()
    {
        // On a terminal the copy percentage rewrites the step's line.
        QCOMPARE(run({"--upgrade", m_older, "--yes"}, {}, true), 0);
        // "\r\033[K" returns to the start of the line and erases it, so each percentage replaces
        // the last; only the final 100% ends with a newline.
        QVERIFY2(m_out.contains("\r\033[KCopying package 100%\n"), qPrintable(m_out));
        // --yes answers both the older-package question and the confirmation, so no prompt is
        // shown.
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(camera().programVersion, QStringLiteral("1.1.0.230101"));
    }

    void failuresHaveTheirOwnCodes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::newRow("no drive") << "noDrive" << int(CommandLine::SwitchFailed);
        QTest::newRow("drive stays") << "driveNeverGoes" << int(CommandLine::InstallTimedOut);
        QTest::newRow("no return") << "neverReturns" << int(CommandLine::CameraNotBack);
        QTest::newRow("other versions") << "otherVersions" << int(CommandLine::VersionMismatch);
    }
    void failuresHaveTheirOwnCodes()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        // All four flags are set on every row, so only the fault named by the row is active.
        SimCamera::Faults &faults = camera().faults;
        faults.noDrive = fault == "noDrive";
        faults.driveNeverGoes = fault == "driveNeverGoes";
        faults.neverReturns = fault == "neverReturns";
        faults.otherVersions = fault == "otherVersions";
        QCOMPARE(run({"--upgrade", m_newer, "--yes"}), code);
        // Every fault is reported on stderr and leaves exactly one failed record.
        QVERIFY(m_err.contains("upgrade failed"));
        QVERIFY(!m_out.contains("succeeded"));
        const QList<CDeviceUpgradeBean> records = history();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().nStatus, int(CDeviceUpgradeBean::UpgradeFailed));
    }

    void copyFailureHasItsCode()
    {
        // Once the camera shows its drive, a folder named output.zip is created at the drive root,
        // so the package copy cannot write its file there.
        connect(&camera(), &SimCamera::stateChanged, this, [this](SimCamera::State state) {
            if (state == SimCamera::State::Drive)
                QDir(camera().driveRoot()).mkdir(QStringLiteral("output.zip"));
        });
        QCOMPARE(run({"--upgrade", m_newer, "--yes"}), int(CommandLine::CopyFailed));
        // A failed copy still leaves a record.
        QCOMPARE(history().size(), 1);
    }

    void badPackageOrNoCamera()
    {
        const QString noVersion = m_dir.filePath(QStringLiteral("noversion.zip"));
        QVERIFY(makeZip(noVersion, {{QStringLiteral("firmware.img"), "x"}}));
        // The package without a Version entry logs this critical message; ignoreMessage also fails
        // the test if it is not logged.
        QTest::ignoreMessage(QtCriticalMsg, "load SystemVersion fail");
        QCOMPARE(run({"--upgrade", noVersion, "--yes"}), int(CommandLine::BadPackage));
        // A missing file is also BadPackage, and the message names the file.
        QCOMPARE(run({"--upgrade", m_dir.filePath("missing.zip"), "--yes"}),
                 int(CommandLine::BadPackage));
        QVERIFY(m_err.contains("missing.zip"));
        camera().unplug();
        // With no camera found, the run stops before any install or history record.
        QCOMPARE(run({"--upgrade", m_newer, "--yes"}), int(CommandLine::NoCamera));
        QCOMPARE(camera().installs, 0);
        QVERIFY(history().isEmpty());
    }

    // Ctrl+C while the camera installs: nothing more is sent or asked, the
    // attempt is recorded, and the camera finishes on its own.
    void interruptRecordsTheAttempt()
    {
        // The CommandLine lives on run()'s stack, and QPointer becomes null once it is destroyed,
        // so the lambda never reaches it after run() returns.
        QPointer<CommandLine> running;
        connect(&camera(), &SimCamera::stateChanged, this, [&running](SimCamera::State state) {
            if (state == SimCamera::State::Drive && running)
                QTimer::singleShot(0, running, &CommandLine::interrupt);
        });
        camera().faults.driveNeverGoes = true; // without Ctrl+C this would wait long
        const int code = run({"--upgrade", m_newer, "--yes"},
                             [&running](CommandLine &commandLine) { running = &commandLine; });
        QCOMPARE(code, int(CommandLine::Interrupted));
        QVERIFY(m_err.contains("interrupted"));
        const QList<CDeviceUpgradeBean> records = history();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().nStatus, int(CDeviceUpgradeBean::UpgradeFailed));
    }

    void exportIntoAFolder()
    {
        QTemporaryDir target;
        // The drive is held long enough for the export copy to finish before the camera leaves
        // drive mode.
        camera().delays.exportHoldMs = 60000; // the drive stays while the copy runs
        QCOMPARE(run({"--export", target.path()}), 0);
        // A successful export prints only the path of the archive it wrote.
        const QString path = m_out.trimmed();
        // The archive is placed directly in the target folder, not in a subfolder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(target.path()).absoluteFilePath());
        QVERIFY(path.endsWith(".tar"));
        QVERIFY(QFileInfo(path).size() > 0);

        camera().returnToVideo();
        // Waiting for video mode means the second export starts from a camera that is listed
        // again.
        QTRY_COMPARE(camera().state(), SimCamera::State::Video); // listed after its notices
        camera().faults.noDrive = true;
        QTest::ignoreMessage(QtCriticalMsg, "export: drive not found");
        QCOMPARE(run({"--export", target.path()}), int(CommandLine::ExportFailed));
    }

    void diagnosticsBundle()
    {
        const QString data = AppPaths::dataFolder();
        QVERIFY(writeFile(AppPaths::logFile(),
                          "[I] get Token succeed!!!! strSignature is SECRET1\r\n"
                          "[I] slotTokenGet -->  {\"nonce\":\"SECRET2\",\"vendor\":\"v\"}\r\n"
                          "[I] Init end\r\n"));
        QVERIFY(writeFile(AppPaths::historyFile(), "[startorder]\nStartNum=1\n"));
        QDir().mkpath(AppPaths::dumpFolder());
        // Two dumps are written; the first one's modification time is moved a day back below, so
        // the other is the newest.
        QVERIFY(writeFile(AppPaths::dumpFolder() + "/2026_01_01_00_00_00.dmp", "old"));
        QVERIFY(writeFile(AppPaths::dumpFolder() + "/2026_02_01_00_00_00.dmp", "new"));
        QFile older(AppPaths::dumpFolder() + "/2026_01_01_00_00_00.dmp");
        QVERIFY(older.open(QIODevice::ReadWrite));
        QVERIFY(older.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                  QFileDevice::FileModificationTime));
        older.close();
        // A file in the data folder that the bundle must leave out.
        QVERIFY(writeFile(data + "/unrelated.txt", "not collected"));

        const QString zipPath = m_dir.filePath("bundle.zip");
        QCOMPARE(run({"--diagnostics", zipPath}), 0);

        QuaZip zip(zipPath);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList names = zip.getFileNameList();
        names.sort();
        // No log_old.txt: there is none to collect.
        QCOMPARE(names, (QStringList{"2026_02_01_00_00_00.dmp", "log.txt", "system.txt",
                                     "upgradeHistory.ini"}));
        const auto entry = [&zip](const QString &name) {
            zip.setCurrentFile(name);
            QuaZipFile file(&zip);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray log = entry("log.txt");
        // Token values are stripped from the log, while the rest of the same lines stays, as the
        // vendor field shows.
        QVERIFY(!log.contains("SECRET"));
        QVERIFY(log.contains("Init end"));
        QVERIFY(log.contains("\"vendor\":\"v\""));
        QCOMPARE(entry("2026_02_01_00_00_00.dmp"), QByteArray("new"));
        const QString system = QString::fromUtf8(entry("system.txt"));
        QVERIFY(system.contains("program: camkeeper 9.8.7"));
        QVERIFY(system.contains("Qt: " + QString::fromLatin1(qVersion())));
        QVERIFY(system.contains("camera: " + camera().description));
        QVERIFY(system.contains("serial number: " + camera().serialNumber));
        QVERIFY(system.contains("backend: platform::sim::SimBackend"));

        // A path whose folders don't exist cannot be written, which gives FileError.
        QCOMPARE(run({"--diagnostics", m_dir.filePath("no/such/folder/bundle.zip")}),
                 int(CommandLine::FileError));
    }

    // The online check, download and install against the cloud emulator.
    void onlineCheckAndUpgrade()
    {
        cloudtest::CloudFixture cloud;
        QVERIFY(cloud.start());
        CloudEmulator::Config &config = cloud.emulator.config();

        QCOMPARE(run({"--check", "--json"}), 0);
        QJsonObject answer = QJsonDocument::fromJson(m_out.toUtf8()).object();
        QCOMPARE(answer["current"].toString(), camera().externalVersion);
        // Before an offer is configured, "offered" is null while the current version is still
        // reported.
        QVERIFY(answer["offered"].isNull()); // nothing offered

        config.offeredVersion = QStringLiteral("2.1.0");
        config.offeredUrl = cloud.emulator.packageUrl(QStringLiteral("fw.zip"));
        config.packageData = onlinePackage();
        QCOMPARE(run({"--check", "--json"}), 0);
        answer = QJsonDocument::fromJson(m_out.toUtf8()).object();
        QCOMPARE(answer["offered"].toString(), QStringLiteral("2.1.0"));
        // After a check, the download folder either does not exist or is empty.
        QVERIFY(!QDir(AppPaths::bagFolder()).exists() ||
                QDir(AppPaths::bagFolder()).isEmpty()); // a check downloads nothing

        QCOMPARE(run({"--upgrade-online", "--yes"}), 0);
        // The online upgrade prints where it downloaded the package before installing it.
        QVERIFY(m_out.contains("downloaded: " + AppPaths::bagFolder()));
        QCOMPARE(camera().programVersion, QStringLiteral("2.1.0.250101"));
        const QList<CDeviceUpgradeBean> records = history();
        QCOMPARE(records.size(), 1);
        // Online upgrades record the offered version, not a file path.
        QCOMPARE(records.first().strNewVersion, QStringLiteral("2.1.0"));
        QCOMPARE(records.first().nStatus, int(CDeviceUpgradeBean::UpgradeSucceeded));
    }

    void onlineFailures()
    {
        cloudtest::CloudFixture cloud;
        QVERIFY(cloud.start());
        CloudEmulator::Config &config = cloud.emulator.config();
        config.offeredUrl = cloud.emulator.packageUrl(QStringLiteral("fw.zip"));
        config.packageData = onlinePackage();
        config.md5Override = QStringLiteral("00000000000000000000000000000000");
        // With the reported checksum overridden, the download is rejected before anything reaches
        // the camera.
        QCOMPARE(run({"--upgrade-online", "--yes"}), int(CommandLine::DownloadFailed));
        QCOMPARE(camera().installs, 0);
        // The rejected download still leaves one failed record.
        QCOMPARE(history().size(), 1); // a failed download is a failed upgrade, as in the window
        QCOMPARE(history().first().nStatus, int(CDeviceUpgradeBean::UpgradeFailed));

        // The environment variable stays set for the rest of the process; the check that follows
        // must fail with OnlineFailed.
        qputenv("CAMKEEPER_CLOUD_URL", "https://127.0.0.1:1");
        QCOMPARE(run({"--check"}), int(CommandLine::OnlineFailed));
        QVERIFY(m_err.contains("online check failed"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
