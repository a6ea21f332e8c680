/*
 * Decides once per process where written files go and hands out paths beneath that place. choose()
 * only inspects the two folders it is given. current() keeps its first result in a function-local
 * optional that setCurrent() can replace. The file helpers all build on dataFolder(), so whichever
 * is called first triggers the decision.
 */
#include "app/apppaths.h"

#include "app/logfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace
{

std::optional<AppPaths::Layout> &stored()
{
    // Empty until the first current() or setCurrent(); from then on every caller shares this one
    // value.
    static std::optional<AppPaths::Layout> layout;
    return layout;
}

bool isSystemFolder(const QString &folder)
{
    // The path is cleaned first, so "/usr/../opt" counts as "/opt" and is allowed. The "/usr/"
    // prefix test rejects "/usr/bin" but not "/usrx".
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return clean == QLatin1String("/usr") || clean.startsWith(QLatin1String("/usr/"));
}

} // namespace

AppPaths::Layout AppPaths::choose(const QString &executableFolder, const QString &perUserFolder)
{
    Layout layout;
    const QFileInfo exe(executableFolder);
    if (exe.isDir() && exe.isWritable() && !isSystemFolder(executableFolder)) {
        const QDir dir(exe.absoluteFilePath());
        layout.dataFolder = QDir::cleanPath(dir.absolutePath());
        // For an executable in "/home/u/app/bin" this gives "/home/u/app/dmp", a sibling of the
        // executable's folder.
        layout.dumpFolder = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../dmp")));
        layout.besideExecutable = true;
    } else {
        layout.dataFolder = QDir::cleanPath(perUserFolder);
        layout.dumpFolder = layout.dataFolder + QStringLiteral("/dmp");
    }
    return layout;
}

const AppPaths::Layout &AppPaths::current()
{
    std::optional<Layout> &layout = stored();
    if (!layout) {
        layout = choose(QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        // Only the per-user folder may not exist yet. The executable's folder passed the isDir()
        // check in choose().
        if (!layout->besideExecutable)
            QDir().mkpath(layout->dataFolder);
    }
    return *layout;
}

void AppPaths::setCurrent(const Layout &layout)
{
    stored() = layout;
}

QString AppPaths::logFile()
{
    return dataFolder() + QLatin1Char('/') + QLatin1String(logfile::kCurrentName);
}

QString AppPaths::oldLogFile()
{
    return dataFolder() + QLatin1Char('/') + QLatin1String(logfile::kOldName);
}

QString AppPaths::historyFile()
{
    return dataFolder() + QStringLiteral("/upgradeHistory.ini");
}

QString AppPaths::bagFolder()
{
    return dataFolder() + QStringLiteral("/UpgradeBag");
}
