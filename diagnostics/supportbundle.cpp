/*
 * Builds a support archive. write gathers the redacted current and old logs, the upgrade history,
 * the newest crash dump and a system summary into a zip created under a ".part" name. It renames
 * that zip over the target only when every step succeeded. systemText and cloudResultText turn
 * program, platform, camera and cloud-check facts into lines, and redact masks token and signature
 * values.
 */
#include "diagnostics/supportbundle.h"

#include "app/apppaths.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <typeinfo>
#ifdef __GNUG__
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace
{

QString backendName()
{
    // Uses the type name of the object backend() returns. Where the GCC ABI is available that name
    // is demangled; otherwise the raw name is kept.
    const char *name = typeid(platform::backend()).name();
#ifdef __GNUG__
    int status = 0;
    char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        const QString text = QString::fromLatin1(demangled);
        std::free(demangled);
        return text;
    }
#endif
    return QString::fromLatin1(name);
}

QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile entry(&zip);
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime::currentDateTime();
    if (!entry.open(QIODevice::WriteOnly, info))
        return false;
    // A short write or a zip error reported after closing counts as failure; the entry is closed
    // either way.
    const bool written = entry.write(data) == data.size();
    entry.close();
    return written && entry.getZipError() == 0;
}

} // namespace

QString SupportBundle::cloudResultText(const CDeviceUpgradeBean &record)
{
    const QString offered = record.strNewVersion;
    // A successful check without a download URL means no newer version was offered; any status
    // outside the five listed reads "not run".
    switch (record.nStatus) {
    case CDeviceUpgradeBean::CheckSucceeded:
        return record.strUrl.isEmpty() ? QStringLiteral("checked, no newer version")
                                       : QStringLiteral("checked, version %1 offered").arg(offered);
    case CDeviceUpgradeBean::CheckFailed:
        return QStringLiteral("check failed");
    case CDeviceUpgradeBean::Downloading:
        return QStringLiteral("downloading version %1 (%2%)").arg(offered).arg(record.lProgress);
    case CDeviceUpgradeBean::DownloadFinished:
        return QStringLiteral("version %1 downloaded").arg(offered);
    case CDeviceUpgradeBean::DownloadFailed:
        return QStringLiteral("download of version %1 failed").arg(offered);
    default:
        return QStringLiteral("not run");
    }
}

QString SupportBundle::systemText(const SystemFacts &facts)
{
    const auto orNone = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    QString text;
    text += QStringLiteral("program: %1 %2\n")
                .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
    text += QStringLiteral("system: %1 (%2 %3, %4)\n")
                .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                     QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
    text += QStringLiteral("Qt: %1\n").arg(QString::fromLatin1(qVersion()));
    text += QStringLiteral("backend: %1\n").arg(backendName());
    text += QStringLiteral("camera: %1\n").arg(orNone(facts.cameraName));
    text += QStringLiteral("version: %1\n").arg(orNone(facts.cameraVersion));
    text += QStringLiteral("serial number: %1\n").arg(orNone(facts.serialNumber));
    text += QStringLiteral("cloud check: %1\n").arg(orNone(facts.cloudResult));
    return text;
}

QString SupportBundle::newestCrashReport(const QString &dumpFolder)
{
    const QFileInfoList reports =
        QDir(dumpFolder).entryInfoList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Time);
    return reports.isEmpty() ? QString() : reports.first().absoluteFilePath();
}

QByteArray SupportBundle::redact(const QByteArray &logText)
{
    QString text = QString::fromUtf8(logText);
    // JSON fields that carry a secret, in request and reply bodies.
    static const QRegularExpression fields(
        QStringLiteral("\"(accessToken|access_token|token|signature|nonce)\"(\\s*:\\s*)\"[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    // Only the quoted value is replaced; the key and spacing are kept, so "token" : "abc" becomes
    // "token" : "[removed]". Key matching ignores case.
    text.replace(fields, QStringLiteral("\"\\1\"\\2\"[removed]\""));
    // Log lines that name a signature or token after a fixed text.
    static const QRegularExpression lines(QStringLiteral(
        "(strSignature is|start to get Token|first get Token succeed|Bearer) [^\\r\\n]*"));
    // Everything after the marker up to the end of its line is masked, so "Bearer xyz" becomes
    // "Bearer [removed]". This pattern is case-sensitive.
    text.replace(lines, QStringLiteral("\\1 [removed]"));
    return text.toUtf8();
}

bool SupportBundle::write(const QString &zipPath, const SystemFacts &facts, QString *error)
{
    const QString partPath = zipPath + QStringLiteral(".part");
    // Any file already at the part path is removed so the archive starts empty.
    QFile::remove(partPath);
    QuaZip zip(partPath);
    if (!zip.open(QuaZip::mdCreate)) {
        *error = QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(zipPath));
        return false;
    }

    struct Source {
        QString entry;
        QString path;
        bool isLog;
    };
    const QList<Source> sources = {
        {QStringLiteral("log.txt"), AppPaths::logFile(), true},
        {QStringLiteral("log_old.txt"), AppPaths::oldLogFile(), true},
        {QStringLiteral("upgradeHistory.ini"), AppPaths::historyFile(), false},
    };
    // Unreadable sources are skipped. Once an entry fails, ok stays false and, because &&
    // short-circuits, no later entry is added. Only sources marked as logs pass through redact.
    bool ok = true;
    for (const Source &source : sources) {
        bool read = false;
        const QByteArray data = readAll(source.path, &read);
        if (read)
            ok = ok && addEntry(zip, source.entry, source.isLog ? redact(data) : data);
    }
    const QString crash = newestCrashReport(AppPaths::dumpFolder());
    // The crash dump is stored unredacted, under its own file name.
    if (!crash.isEmpty()) {
        bool read = false;
        const QByteArray data = readAll(crash, &read);
        if (read)
            ok = ok && addEntry(zip, QFileInfo(crash).fileName(), data);
    }
    ok = ok && addEntry(zip, QStringLiteral("system.txt"), systemText(facts).toUtf8());
    zip.close();
    // Closing the zip writes its directory, so that step's error also decides whether the archive
    // is complete.
    ok = ok && zip.getZipError() == 0;

    if (ok) {
        // The target is removed first because QFile::rename does not overwrite an existing file.
        QFile::remove(zipPath);
        ok = QFile::rename(partPath, zipPath);
    }
    // On any failure the part file is deleted, and one message names the target path rather than
    // the failing step.
    if (!ok) {
        QFile::remove(partPath);
        *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(zipPath));
    }
    return ok;
}
