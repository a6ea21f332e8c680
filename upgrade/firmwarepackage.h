#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The firmware package: a zip archive with a "Version" entry naming the boot
// ("SystemVersion") and program ("SoftwareVersion") versions it installs.
namespace firmwarepackage
{

// Name of the package on the camera's drive, and of its checksum file.
inline const char *const kPackageName = "output.zip";
inline const char *const kChecksumName = "MD5.txt";

// Reads the first two lines of the package's "Version" entry (entry name
// matched without regard to case). Returns 0 and fills both versions, or -1
// after logging "load SystemVersion fail" / "load SoftwareVersion fail"; the
// boot version stays filled when only the second line is wrong.
int loadBootAndProgramVersion(const QString &packagePath, QString &bootVersion,
                              QString &programVersion);
// The same without logging: 0, or -1 / -2 when the first / second line is wrong.
int readVersions(const QString &packagePath, QString &bootVersion, QString &programVersion);

// MD5 of the file as 32 lower-case hexadecimal characters, read in 4096-byte
// blocks. Empty when the file cannot be opened ("file open error.") or
// yields fewer bytes than its size (it shrank while being read).
QByteArray getFileMd5(const QString &path);

// The same in blocks of the given size; empty also when `cancel` is set
// while it reads.
QByteArray fileMd5(const QString &path, qint64 blockSize, const std::atomic_bool *cancel = nullptr);

// The one line of the checksum file: digest, two spaces, the path where the
// camera unpacks the package, CR LF. 58 bytes for a 32-character digest.
QByteArray checksumLine(const QByteArray &digest);

// Writes the checksum file, replacing any old content. False when the file
// cannot be opened or written in full.
bool writeChecksumFile(const QString &path, const QByteArray &digest);

// True when a package's program version is older than the camera's installed
// version: their numbers are compared over as many parts as the installed
// version has (anything before the first digit, such as a leading "V", is
// ignored). False when either holds no number.
bool isOlderThanInstalled(const QString &packageVersion, const QString &installedVersion);

} // namespace firmwarepackage
