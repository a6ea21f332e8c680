#pragma once

#include <QString>

// Decides where the program keeps what it writes: the log, the upgrade
// history, downloaded packages and crash reports.
//
// Beside the executable when that folder is writable (the portable layout, a
// build tree), with crash reports in "dmp" one level up. Otherwise (an
// installed program under /usr, a read-only folder) in the per-user data
// folder, with crash reports in its "dmp" subfolder.
class AppPaths
{
public:
    struct Layout {
        QString dataFolder; // log.txt, log_old.txt, upgradeHistory.ini, UpgradeBag
        QString dumpFolder; // crash reports
        bool besideExecutable = false;
    };

    // The choice for an executable in `executableFolder`, with `perUserFolder`
    // as the fallback. Folders under /usr are never written (they belong to
    // the package manager), even for a user who could.
    static Layout choose(const QString &executableFolder, const QString &perUserFolder);

    // The layout of this process: decided on first use from the running
    // application's folder and QStandardPaths::AppDataLocation.
    static const Layout &current();
    // Replaces the layout of this process (tests).
    static void setCurrent(const Layout &layout);

    static QString dataFolder() { return current().dataFolder; }
    static QString dumpFolder() { return current().dumpFolder; }
    static QString logFile();
    static QString oldLogFile();
    static QString historyFile();
    static QString bagFolder();
};
