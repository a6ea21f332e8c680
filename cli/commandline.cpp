/*
 * Parses the command line, rejects mixed or misplaced options, and hands the work to exactly one
 * command handler, each of which maps its result to an ExitCode. Handlers that touch the camera
 * build a Camera, and building one runs discovery. Both upgrade paths share install(), which
 * drives an UpgradeSequence, writes a history record and turns the last step reached into a
 * failure code. interrupt() can arrive from the event loop while a wait runs: it sets
 * m_interrupted and then abandons m_task or quits m_loop, so each handler publishes its task or
 * loop before waiting and clears it afterwards. fail() closes any open progress line before
 * writing to err.
 */
#include "cli/commandline.h"

#include "app/apppaths.h"
#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "diagnostics/supportbundle.h"
#include "online/conlineupgrade.h"
#include "upgrade/configexport.h"
#include "upgrade/deviceupgradeadapter.h"
#include "upgrade/firmwarepackage.h"
#include "upgrade/upgradehistory.h"
#include "upgrade/upgradesequence.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTextStream>

#include <cstdio>

// The real device classes behind one discovery.
struct CommandLine::Camera {
    // Members are built in declaration order, so commands exists before the locator takes its
    // address, and the adapter is built before discovery runs.
    CameraCommands commands;
    DeviceLocator locator{&commands};
    DeviceUpgradeAdapter adapter{locator, commands};

    // Discovery runs as soon as a Camera is constructed: 0 means none found, 1 the video device
    // and 2 the drive, as modeName() and the handlers' messages use them.
    int mode = locator.findDevice();
    QString modeName() const
    {
        // Any mode other than 2 reads as video; callers only ask when mode is not 0.
        return mode == 2 ? QStringLiteral("drive") : QStringLiteral("video");
    }
};

namespace
{

// Each name must equal an option name declared in run(), because run() looks each one up by this
// string to count how many commands were given.
const char *const kCommands[] = {"list",    "upgrade",     "check",         "export",
                                 "history", "diagnostics", "upgrade-online"};

// Shared by --upgrade and --upgrade-online; the Widget translation context makes it use the
// window's translation of the same text.
QString upgradeQuestion()
{
    // The window's confirmation, word for word.
    return QCoreApplication::translate("Widget",
                                       "The upgrade process will continue for a preiod of time. "
                                       "Do not disconnect the cable. Are you sure to upgrade now?");
}

} // namespace

CommandLine::CommandLine(QTextStream &out, QTextStream &err, bool terminal, QObject *parent)
    : QObject(parent), m_out(out), m_err(err), m_terminal(terminal)
{
    // The default answer source builds a fresh stream on standard input for each question; at end
    // of input readLine gives a null string, which confirm() treats as no. setAsk replaces it.
    m_ask = [] {
        QTextStream in(stdin);
        return in.readLine();
    };
}

CommandLine::~CommandLine() = default;

// Index 0, the program name, is skipped. For example "app -platform offscreen" gives false, while
// "app -platform x --list" gives true, since one matching argument is enough.
bool CommandLine::isCommand(const QStringList &arguments)
{
    // Single-dash arguments are the toolkit's own window options (-platform,
    // -style...); they keep starting the window.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1String("--")) || argument == QLatin1String("-h") ||
            argument == QLatin1String("-v") || argument == QLatin1String("-?"))
            return true;
    }
    return false;
}

int CommandLine::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Maintenance of the camera from the command line. Without arguments the window opens.\n"
        "\n"
        "Exit codes: 0 success, 1 usage error, 2 bad package, 3 no camera, 4 answered no,\n"
        "5 drive did not appear, 6 copy to the drive failed, 7 drive did not go away,\n"
        "8 camera did not return, 9 other versions installed, 10 interrupted,\n"
        "11 export failed, 12 file could not be written, 13 online check failed,\n"
        "14 download failed."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Show the connected camera: name, version, "
                                                 "serial number and mode (video or drive)."));
    const QCommandLineOption upgrade(QStringLiteral("upgrade"),
                                     QStringLiteral("Install a firmware package on the camera."),
                                     QStringLiteral("PACKAGE"));
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("Export the camera's configuration into DIR (default: the download "
                       "folder)."));
    const QCommandLineOption historyOption(QStringLiteral("history"),
                                           QStringLiteral("Show the upgrade history."));
    const QCommandLineOption diagnosticsOption(
        QStringLiteral("diagnostics"),
        QStringLiteral("Save a support bundle (logs, history, newest crash report, system "
                       "facts) as a zip."),
        QStringLiteral("FILE"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Ask the online service for a newer firmware; print the current and the "
                       "offered version."));
    const QCommandLineOption download(
        QStringLiteral("download"),
        QStringLiteral("With --check: download the offered package into UpgradeBag."));
    const QCommandLineOption upgradeOnline(
        QStringLiteral("upgrade-online"),
        QStringLiteral("Check, download and install the offered package."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --list, --check or --history: print JSON."));
    const QCommandLineOption yes(
        QStringLiteral("yes"),
        QStringLiteral("With --upgrade or --upgrade-online: answer yes to every question."));
    parser.addOptions({list, upgrade, check, download, upgradeOnline, exportOption, historyOption,
                       diagnosticsOption, json, yes});
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("With --export."),
                                 QStringLiteral("[DIR]"));

    // A parse error, such as an unknown option or --upgrade without its value, ends with
    // UsageError and the parser's own text.
    if (!parser.parse(arguments))
        return fail(UsageError, parser.errorText());
    // Help and version are answered before any command check, so "--help --list" only prints the
    // help.
    if (parser.isSet(help)) {
        m_out << parser.helpText();
        m_out.flush();
        return Success;
    }
    if (parser.isSet(version)) {
        m_out << QCoreApplication::applicationName() << ' '
              << QCoreApplication::applicationVersion() << '\n';
        m_out.flush();
        return Success;
    }

    // Counts the commands given. "--check --upgrade-online" first yields both and the removal
    // below leaves one; "--list --history" yields two and fails with "one command at a time:
    // --list, --history".
    QStringList chosen;
    for (const char *name : kCommands)
        if (parser.isSet(QString::fromLatin1(name)))
            chosen << QStringLiteral("--") + QString::fromLatin1(name);
    if (parser.isSet(upgradeOnline))
        chosen.removeOne(QStringLiteral("--check")); // --upgrade-online checks anyway
    if (chosen.size() != 1)
        return fail(UsageError, chosen.isEmpty() ? QStringLiteral("no command given (see --help)")
                                                 : QStringLiteral("one command at a time: ") +
                                                       chosen.join(QStringLiteral(", ")));
    // Each modifier must come with a command that reads it; --json is also accepted together with
    // --upgrade-online.
    if (parser.isSet(json) && !parser.isSet(list) && !parser.isSet(historyOption) &&
        !parser.isSet(check) && !parser.isSet(upgradeOnline))
        return fail(UsageError, QStringLiteral("--json goes with --list, --check or --history"));
    if (parser.isSet(yes) && !parser.isSet(upgrade) && !parser.isSet(upgradeOnline))
        return fail(UsageError, QStringLiteral("--yes goes with --upgrade or --upgrade-online"));
    if (parser.isSet(download) && !parser.isSet(check))
        return fail(UsageError, QStringLiteral("--download goes with --check"));
    const QStringList positional = parser.positionalArguments();
    // Only --export takes a positional folder, so one extra argument is allowed with it and none
    // otherwise; the last extra argument is named in the message.
    if (positional.size() > (parser.isSet(exportOption) ? 1 : 0))
        return fail(UsageError, QStringLiteral("unexpected argument: ") + positional.last());

    // Exactly one command is set by now, so the order of these tests only decides dispatch;
    // whatever is left at the end is --diagnostics.
    if (parser.isSet(list))
        return this->list(parser.isSet(json));
    if (parser.isSet(upgrade))
        return this->upgrade(absolute(parser.value(upgrade)), parser.isSet(yes));
    if (parser.isSet(check) || parser.isSet(upgradeOnline))
        return online(parser.isSet(json), parser.isSet(download), parser.isSet(upgradeOnline),
                      parser.isSet(yes));
    if (parser.isSet(exportOption))
        return exportConfiguration(positional.isEmpty() ? QString() : absolute(positional.first()));
    if (parser.isSet(historyOption))
        return history(parser.isSet(json));
    return diagnostics(absolute(parser.value(diagnosticsOption)));
}

// The handlers here set at most one of m_task and m_loop at a time. The flag stays set, so a
// handler checks it after its wait returns and reports Interrupted. m_task is a QPointer, so a
// task that is already destroyed reads as null.
void CommandLine::interrupt()
{
    m_interrupted = true;
    if (m_task)
        m_task->abandon();
    if (m_loop)
        m_loop->quit();
}

QString CommandLine::absolute(const QString &path) const
{
    // An unset working directory falls back to the current one. For example, with "/home/u" as
    // base, "../pkg/./fw.bin" becomes "/home/pkg/fw.bin".
    const QDir base(m_workingDirectory.isEmpty() ? QDir::currentPath() : m_workingDirectory);
    return QDir::cleanPath(base.absoluteFilePath(path));
}

int CommandLine::fail(int code, const QString &message)
{
    // The progress line is closed first, so the message, printed on err as "name: message", does
    // not run into a half-written line. The code is returned so that callers can write return
    // fail(...).
    endProgress();
    m_err << QCoreApplication::applicationName() << ": " << message << '\n';
    m_err.flush();
    return code;
}

bool CommandLine::confirm(const QString &question, bool yes)
{
    // --yes skips the question entirely and prints nothing. Otherwise only "y" or "yes" counts, in
    // any letter case and with surrounding spaces; an empty line means no, which matches the [N]
    // default.
    if (yes)
        return true;
    m_out << question << " [y/N] ";
    m_out.flush();
    const QString answer = m_ask().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

void CommandLine::progress(const QString &line)
{
    // On a terminal the line is not ended, so the next call overwrites it, and m_progressShown
    // records that a newline is still owed. Elsewhere each call writes a full line, so a log keeps
    // every step.
    if (m_terminal) {
        // One updating line; the tail of a longer earlier text is cleared.
        m_out << "\r\033[K" << line;
        m_progressShown = true;
    } else {
        m_out << line << '\n';
    }
    m_out.flush();
}

void CommandLine::endProgress()
{
    // Does nothing unless a terminal line is open, so calling it twice, or after plain-line
    // output, adds no blank lines.
    if (m_progressShown) {
        m_out << '\n';
        m_out.flush();
        m_progressShown = false;
    }
}

int CommandLine::list(bool json)
{
    Camera camera;
    // With --json an empty cameras array is printed and NoCamera is returned without any message
    // on err, so standard output stays a valid JSON document.
    if (json) {
        QJsonArray cameras;
        if (camera.mode != 0) {
            cameras.append(QJsonObject{
                {QStringLiteral("name"), camera.locator.deviceName},
                {QStringLiteral("version"), camera.commands.currentVersion()},
                {QStringLiteral("serial"), camera.commands.serialNumber()},
                {QStringLiteral("mode"), camera.modeName()},
            });
        }
        m_out << QJsonDocument(QJsonObject{{QStringLiteral("cameras"), cameras}})
                     .toJson(QJsonDocument::Indented);
        m_out.flush();
        return camera.mode == 0 ? NoCamera : Success;
    }
    if (camera.mode == 0)
        return fail(NoCamera, QStringLiteral("no camera found"));
    m_out << "name: " << camera.locator.deviceName << '\n'
          << "version: " << camera.commands.currentVersion() << '\n'
          << "serial: " << camera.commands.serialNumber() << '\n'
          << "mode: " << camera.modeName() << '\n';
    m_out.flush();
    return Success;
}

int CommandLine::upgrade(const QString &packagePath, bool yes)
{
    const QFileInfo package(packagePath);
    // The package is checked before any discovery, so a bad path fails with BadPackage even when
    // no camera is attached.
    if (!package.isFile() || !package.isReadable())
        return fail(BadPackage, QStringLiteral("cannot read package: ") + packagePath);
    QString bootVersion, programVersion;
    if (firmwarepackage::loadBootAndProgramVersion(packagePath, bootVersion, programVersion) != 0)
        return fail(BadPackage, QStringLiteral("not a firmware package (no valid Version "
                                               "entry): ") +
                                    packagePath);

    Camera camera;
    if (camera.mode == 0)
        return fail(NoCamera, QStringLiteral("no camera found"));
    // The older-package question comes only when the package's program version is older than the
    // camera's. With --yes both questions are skipped, and declining either one returns Declined
    // without sending anything to the camera.
    if (firmwarepackage::isOlderThanInstalled(programVersion, camera.commands.currentVersion()) &&
        !confirm(QCoreApplication::translate("Widget", "This package is older than the "
                                                       "installed firmware. Install it anyway?"),
                 yes))
        return fail(Declined, QStringLiteral("not installed"));
    if (!confirm(upgradeQuestion(), yes))
        return fail(Declined, QStringLiteral("not installed"));
    return install(camera, packagePath, packagePath);
}

void CommandLine::record(Camera &camera, const QString &previousVersion, const QString &newVersion,
                         bool succeeded)
{
    // Each call appends exactly one entry, stamped with the local clock as year/month/day
    // hours:minutes:seconds.
    CDeviceUpgradeBean record;
    record.strDevName = camera.locator.deviceName;
    record.strCurVersion = previousVersion;
    record.strNewVersion = newVersion;
    record.strDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    record.nStatus =
        succeeded ? CDeviceUpgradeBean::UpgradeSucceeded : CDeviceUpgradeBean::UpgradeFailed;
    UpgradeHistory(UpgradeHistory::defaultPath()).append(record);
}

int CommandLine::install(Camera &camera, const QString &packagePath, const QString &newVersion)
{
    // Captured before the sequence runs, so the record shows the version the attempt started from.
    const QString previousVersion = camera.commands.currentVersion();
    UpgradeSequence sequence(&camera.adapter, this);
    // Starts at the first step, so a failure before any stepChanged is reported as SwitchFailed.
    UpgradeSequence::Step lastStep = UpgradeSequence::SwitchingMode;
    QString stepText;
    bool succeeded = false;
    // The lambdas capture locals by reference; this works because the connections end when
    // sequence, their sender, is destroyed at the end of this function.
    connect(&sequence, &UpgradeSequence::stepChanged, this, [&](UpgradeSequence::Step step) {
        lastStep = step;
        stepText = UpgradeSequence::stepText(step);
        // On a terminal a new step first ends the previous step's updating line, so finished steps
        // stay visible and the new line can be rewritten with percentages. Off a terminal each
        // step is one plain line, and copy percentages are not printed.
        if (m_terminal)
            endProgress();
        progress(stepText);
    });
    connect(&sequence, &UpgradeSequence::copyProgress, this, [&](int percent) {
        if (m_terminal)
            progress(QStringLiteral("%1 %2%").arg(stepText).arg(percent));
    });
    connect(&sequence, &UpgradeSequence::verdict, this, [&](bool ok) { succeeded = ok; });

    // upgrading makes usbEventProc ignore device events while the sequence runs, and m_task lets
    // interrupt() abandon the run. Both are cleared in reverse order as soon as run() returns.
    camera.locator.upgrading = true;
    m_task = &sequence;
    const UpgradeSequence::Outcome outcome = sequence.run(packagePath);
    m_task = nullptr;
    camera.locator.upgrading = false;
    endProgress();

    // Every attempt is recorded, including an interrupted one, where succeeded stays false unless
    // a verdict had already set it.
    record(camera, previousVersion, newVersion, succeeded);

    // Interruption is tested before the verdict, so an abandoned run never reports success.
    if (outcome == UpgradeSequence::Abandoned || m_interrupted)
        return fail(Interrupted, QStringLiteral("interrupted; the camera finishes on its own, "
                                                "the attempt is recorded as failed"));
    if (succeeded) {
        m_out << "Upgrade succeeded\n";
        m_out.flush();
        return Success;
    }
    // The last step reached names the failure; a failure while Verifying falls through to
    // VersionMismatch.
    switch (lastStep) {
    case UpgradeSequence::SwitchingMode:
        return fail(SwitchFailed, QStringLiteral("upgrade failed: the camera's drive did not "
                                                 "appear"));
    case UpgradeSequence::CopyingPackage:
        return fail(CopyFailed, QStringLiteral("upgrade failed: the package could not be copied "
                                               "to the camera"));
    case UpgradeSequence::Installing:
        return fail(InstallTimedOut, QStringLiteral("upgrade failed: the camera's drive did not "
                                                    "go away"));
    case UpgradeSequence::WaitingForCamera:
        return fail(CameraNotBack, QStringLiteral("upgrade failed: the camera did not return"));
    case UpgradeSequence::Verifying:
        break;
    }
    return fail(VersionMismatch, QStringLiteral("upgrade failed: the camera reports other "
                                                "versions than the package's"));
}

int CommandLine::online(bool json, bool download, bool installIt, bool yes)
{
    Camera camera;
    // Only a camera found in video mode (mode 1) is accepted; a camera in drive mode also gets
    // NoCamera.
    if (camera.mode != 1)
        return fail(NoCamera, QStringLiteral("no camera found in video mode"));
    const QString current = camera.commands.currentVersion();

    COnlineUpgrade client;
    // A local event loop waits for the client's signals, and m_loop lets interrupt() quit it.
    QEventLoop loop;
    m_loop = &loop;
    bool downloading = false;
    bool downloaded = false;
    QString url, packagePath;
    connect(&client, &COnlineUpgrade::sigCheckUpdateFinish, &loop, [&](const QString &offered) {
        if (downloading)
            return; // the download's own check; its end is reported below
        url = offered;
        // A download starts only when it was asked for, an address was offered and the check
        // succeeded; any other outcome ends the wait. With nothing offered, url stays empty and
        // the report below says the camera is up to date.
        if ((download || installIt) && !url.isEmpty() &&
            client.GetUpgradeBean().nStatus == CDeviceUpgradeBean::CheckSucceeded) {
            downloading = true;
            client.StartDownload();
        } else {
            loop.quit();
        }
    });
    connect(&client, &COnlineUpgrade::sigDownloadProgress, &loop, [this](qint64 percent) {
        // Download percentages are shown only on a terminal.
        if (m_terminal)
            progress(QStringLiteral("Downloading %1%").arg(percent));
    });
    // Ends the wait whether or not the download worked; ok and the path are kept for the report.
    connect(&client, &COnlineUpgrade::sigDownloadFinish, &loop, [&](bool ok, const QString &path) {
        downloaded = ok;
        packagePath = path;
        loop.quit();
    });
    client.CheckUpdate(current);
    // If interrupt() already ran, for example while CheckUpdate was working, its quit came before
    // exec and would not end the loop, so exec is skipped.
    if (!m_interrupted)
        loop.exec();
    m_loop = nullptr;
    endProgress();

    const CDeviceUpgradeBean bean = client.GetUpgradeBean();
    if (m_interrupted)
        return fail(Interrupted, QStringLiteral("interrupted"));
    // Once a download has started the check had already succeeded, so the status is tested only
    // when no download began.
    if (!downloading && bean.nStatus != CDeviceUpgradeBean::CheckSucceeded)
        return fail(OnlineFailed, QStringLiteral("online check failed (see the log)"));

    // A version is reported as offered only when an address came back; JSON then gives null, and
    // the text form prints none.
    const QString offered = url.isEmpty() ? QString() : bean.strNewVersion;
    if (json) {
        m_out << QJsonDocument(QJsonObject{
                                   {QStringLiteral("current"), current},
                                   {QStringLiteral("offered"),
                                    offered.isEmpty() ? QJsonValue() : QJsonValue(offered)},
                               })
                     .toJson(QJsonDocument::Indented);
    } else {
        m_out << "current: " << current << '\n'
              << "offered: " << (offered.isEmpty() ? QStringLiteral("none (up to date)") : offered)
              << '\n';
    }
    m_out.flush();
    // Without --download or --upgrade-online, or when nothing was offered, the check itself is the
    // whole result.
    if (!downloading)
        return Success;

    if (!downloaded) {
        // Only --upgrade-online writes a failed history entry here; --check --download does not.
        if (installIt)
            record(camera, current, offered, false); // as the window records it
        return fail(DownloadFailed, QStringLiteral("download failed (see the log)"));
    }
    // With --json the downloaded path is left out, so standard output holds only the JSON
    // document.
    if (!json) {
        m_out << "downloaded: " << packagePath << '\n';
        m_out.flush();
    }
    if (!installIt)
        return Success;
    // Discovery runs again on the same Camera, because the camera must still be found in video
    // mode after the download.
    if (camera.locator.findDevice() != 1)
        return fail(NoCamera, QStringLiteral("the camera went away during the download"));
    if (!confirm(upgradeQuestion(), yes))
        return fail(Declined, QStringLiteral("not installed"));
    return install(camera, packagePath, offered);
}

int CommandLine::exportConfiguration(const QString &folder)
{
    Camera camera;
    if (camera.mode != 1)
        return fail(NoCamera, QStringLiteral("no camera found in video mode"));
    ConfigExport exporter(&camera.adapter, this);
    // The folder is chosen in this order: the DIR argument, then the one given to
    // setDefaultExportFolder, else the exporter's own download folder.
    if (!folder.isEmpty())
        exporter.setDownloadFolder(folder);
    else if (!m_exportFolder.isEmpty())
        exporter.setDownloadFolder(m_exportFolder);
    QString path;
    // m_task lets interrupt() abandon the export. The flag is checked before the result, so an
    // interrupted export reports Interrupted rather than ExportFailed.
    m_task = &exporter;
    const int result = exporter.exportConfiguration(camera.commands.serialNumber(), path);
    m_task = nullptr;
    if (m_interrupted)
        return fail(Interrupted, QStringLiteral("interrupted"));
    if (result != 0)
        return fail(ExportFailed, QStringLiteral("export failed"));
    // The exporter fills in the path of the written file, and that path is the only output on
    // success.
    m_out << path << '\n';
    m_out.flush();
    return Success;
}

int CommandLine::history(bool json)
{
    const QList<CDeviceUpgradeBean> records = UpgradeHistory(UpgradeHistory::defaultPath()).load();
    // Every status other than UpgradeSucceeded reads as failed.
    const auto result = [](const CDeviceUpgradeBean &record) {
        return record.nStatus == CDeviceUpgradeBean::UpgradeSucceeded ? QStringLiteral("succeeded")
                                                                      : QStringLiteral("failed");
    };
    if (json) {
        QJsonArray array;
        for (const CDeviceUpgradeBean &record : records)
            array.append(QJsonObject{
                {QStringLiteral("device"), record.strDevName},
                {QStringLiteral("previousVersion"), record.strCurVersion},
                {QStringLiteral("newVersion"), record.strNewVersion},
                {QStringLiteral("result"), result(record)},
                {QStringLiteral("time"), record.strDate},
            });
        m_out << QJsonDocument(array).toJson(QJsonDocument::Indented);
    } else {
        // Each record becomes one tab-separated line: time, device, "previous -> new" and result.
        // An empty history prints nothing and still succeeds.
        for (const CDeviceUpgradeBean &record : records)
            m_out << record.strDate << '\t' << record.strDevName << '\t' << record.strCurVersion
                  << " -> " << record.strNewVersion << '\t' << result(record) << '\n';
    }
    m_out.flush();
    return Success;
}

int CommandLine::diagnostics(const QString &file)
{
    SupportBundle::SystemFacts facts;
    {
        // Camera facts are filled in only when a camera was found, in either mode; the inner block
        // destroys the Camera before the bundle is written.
        Camera camera;
        if (camera.mode != 0) {
            facts.cameraName = camera.locator.deviceName;
            facts.cameraVersion = camera.commands.currentVersion();
            facts.serialNumber = camera.commands.serialNumber();
        }
    }
    // The bundle always states that the online check was not run.
    facts.cloudResult = QStringLiteral("not run from the command line");
    QString error;
    // The error text from SupportBundle is passed on unchanged as the message, with FileError.
    if (!SupportBundle::write(file, facts, &error))
        return fail(FileError, error);
    m_out << file << '\n';
    m_out.flush();
    return Success;
}
