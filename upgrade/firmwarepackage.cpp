#include "upgrade/firmwarepackage.h"

#include <QRegularExpression>
#include <QVersionNumber>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QtDebug>

#include <vector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace firmwarepackage
{

namespace
{

// Version lines are short; a cap keeps a garbage entry from filling memory.
constexpr qint64 kMaxLineLength = 64 * 1024;

// Reads the next line of the entry and returns its value when the line reads
// "<key>:<value>[:...]"; a wrong key or no colon at all gives false.
bool readField(QuaZipFile &entry, const QString &key, QString &value)
{
    const QByteArray raw = entry.isOpen() ? entry.readLine(kMaxLineLength) : QByteArray();
    const QStringList fields = QString::fromUtf8(raw).trimmed().split(QLatin1Char(':'));
    if (fields.size() < 2 || fields.at(0) != key)
        return false;
    value = fields.at(1);
    return true;
}

} // namespace

int readVersions(const QString &packagePath, QString &bootVersion, QString &programVersion)
{
    QuaZip zip(packagePath);
    zip.open(QuaZip::mdUnzip);
    // Entry names are matched without regard to case on every system, so a
    // package behaves the same wherever it is checked.
    if (zip.isOpen())
        zip.setCurrentFile(QStringLiteral("Version"), QuaZip::csInsensitive);
    QuaZipFile entry(&zip);
    if (zip.isOpen() && zip.hasCurrentFile())
        entry.open(QIODevice::ReadOnly);

    QString boot;
    if (!readField(entry, QStringLiteral("SystemVersion"), boot))
        return -1;
    bootVersion = boot;

    QString program;
    if (!readField(entry, QStringLiteral("SoftwareVersion"), program))
        return -2;
    programVersion = program;
    return 0;
}

int loadBootAndProgramVersion(const QString &packagePath, QString &bootVersion,
                              QString &programVersion)
{
    switch (readVersions(packagePath, bootVersion, programVersion)) {
    case -1:
        qCritical() << "load SystemVersion fail";
        return -1;
    case -2:
        qCritical() << "load SoftwareVersion fail";
        return -1;
    default:
        break;
    }
    qInfo() << "wan to upgrade boot_version:" << bootVersion
            << ",program_version:" << programVersion;
    return 0;
}

QByteArray getFileMd5(const QString &path)
{
    return fileMd5(path, 4096);
}

QByteArray fileMd5(const QString &path, qint64 blockSize, const std::atomic_bool *cancel)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCritical() << "file open error.";
        return QByteArray();
    }
    const qint64 size = file.size();
    std::vector<char> block(blockSize);
    for (qint64 done = 0; done < size;) {
        if (cancel && *cancel)
            return QByteArray();
        const qint64 n = file.read(block.data(), blockSize);
        if (n <= 0) {
            // The file shrank or could not be read: a digest of part of it
            // would look valid and be wrong.
            qCritical() << "file read error." << done << "of" << size;
            return QByteArray();
        }
        hash.addData(block.data(), int(n));
        done += n;
    }
    return hash.result().toHex();
}

QByteArray checksumLine(const QByteArray &digest)
{
    return digest + "  /tmp/update/output.zip\r\n";
}

bool writeChecksumFile(const QString &path, const QByteArray &digest)
{
    // Truncated on open: a longer old file must leave no bytes behind.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray line = checksumLine(digest);
    const bool written = file.write(line) == line.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool isOlderThanInstalled(const QString &packageVersion, const QString &installedVersion)
{
    const auto parse = [](const QString &text) {
        const int first = text.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
        return first < 0 ? QVersionNumber() : QVersionNumber::fromString(text.mid(first));
    };
    const QVersionNumber installed = parse(installedVersion);
    const QVersionNumber package = parse(packageVersion);
    if (installed.isNull() || package.isNull())
        return false;
    QVector<int> parts = package.segments();
    parts.resize(installed.segmentCount()); // missing parts count as 0
    return QVersionNumber(parts) < installed;
}

} // namespace firmwarepackage
