#pragma once

#include <QString>
#include <QStringList>

// Runs many firmware upgrades through the main page against the simulated
// camera, each with one randomly chosen fault, and checks after every run
// what must hold whatever went wrong: at most one verdict (exactly one unless
// the window was closed), a bounded duration, a history file that advanced by
// that verdict and reads it back, nothing left open on the camera, nothing on
// the drive but the package and its checksum, and no stray files.
class UpgradeSoak
{
public:
    struct Result {
        int upgrades = 0;
        int violations = 0;
        QStringList problems; // "<run> <fault>: <what broke>", one per violation
    };

    // `workDir` receives the packages; it should be empty. The history is the
    // page's own file beside the executable, removed when the soak starts.
    explicit UpgradeSoak(const QString &workDir);

    Result run(int upgrades, quint32 seed);

    // Names of the faults, in the order they are drawn from.
    static QStringList faultNames();

private:
    QString m_workDir;
};
