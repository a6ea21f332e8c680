#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class HostedTask;
class QEventLoop;
class QTextStream;

// The program's command-line front end: lists the camera, upgrades it from
// a package, exports its configuration, shows the upgrade history and saves
// a support bundle, all through the same logic classes as the window, with
// no window. Texts go to `out`, errors to `err`; questions are answered by
// `ask` (a line read from the user).
class CommandLine : public QObject
{
    Q_OBJECT
public:
    // Exit codes, documented in the README and in --help.
    enum ExitCode {
        Success = 0,
        UsageError = 1,      // unknown option, missing or extra argument
        BadPackage = 2,      // missing, unreadable, or without a valid Version entry
        NoCamera = 3,        // no camera found (or not in the mode the command needs)
        Declined = 4,        // the user answered no to a question
        SwitchFailed = 5,    // the camera's drive did not appear
        CopyFailed = 6,      // the package could not be placed on the drive
        InstallTimedOut = 7, // the drive did not go away
        CameraNotBack = 8,   // the camera did not return as a video device
        VersionMismatch = 9, // the camera reports other versions than the package's
        Interrupted = 10,    // stopped by Ctrl+C; the camera was left to finish
        ExportFailed = 11,   // the configuration could not be exported
        FileError = 12,      // a file could not be written
        OnlineFailed = 13,   // the online check failed (network, service, handshake)
        DownloadFailed = 14, // the offered package could not be downloaded intact
    };
    Q_ENUM(ExitCode)

    // `terminal`: standard output is a terminal, so progress can update one line.
    CommandLine(QTextStream &out, QTextStream &err, bool terminal, QObject *parent = nullptr);
    ~CommandLine() override;

    // Reads the user's answer to a question; the default reads standard input.
    void setAsk(std::function<QString()> ask) { m_ask = std::move(ask); }
    // The folder relative paths on the command line are taken from; the
    // current one unless set (the program moves into its data folder).
    void setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }
    // Where --export writes when no folder is given; the download folder unless set.
    void setDefaultExportFolder(const QString &folder) { m_exportFolder = folder; }

    // True when the arguments (program name first) ask for a command rather
    // than the window.
    static bool isCommand(const QStringList &arguments);

    // Runs the command; the exit code.
    int run(const QStringList &arguments);

public slots:
    // Ctrl+C: stops waiting at once without sending anything to the camera.
    void interrupt();

private:
    struct Camera;

    int list(bool json);
    int upgrade(const QString &packagePath, bool yes);
    // --check, with --download or --upgrade-online.
    int online(bool json, bool download, bool installIt, bool yes);
    // Runs the upgrade sequence and records it; `newVersion` is the history's
    // new version (the package path, or the offered version online).
    int install(Camera &camera, const QString &packagePath, const QString &newVersion);
    void record(Camera &camera, const QString &previousVersion, const QString &newVersion,
                bool succeeded);
    int exportConfiguration(const QString &folder);
    int history(bool json);
    int diagnostics(const QString &file);

    // An argument's path made absolute against the working directory.
    QString absolute(const QString &path) const;
    bool confirm(const QString &question, bool yes);
    void progress(const QString &line);
    void endProgress();
    int fail(int code, const QString &message);

    QTextStream &m_out;
    QTextStream &m_err;
    bool m_terminal;
    std::function<QString()> m_ask;
    QString m_exportFolder;
    QString m_workingDirectory;
    bool m_interrupted = false;
    bool m_progressShown = false;
    QPointer<HostedTask> m_task;  // the upgrade or export under way
    QEventLoop *m_loop = nullptr; // the online check or download under way
};
