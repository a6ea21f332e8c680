/*
 * Helpers shared by the upgrade tests: they build zip packages with QuaZip and read or write whole
 * files. None fails a test itself; each reports failure as false or an empty array, so callers
 * wrap them in QVERIFY.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

// Writes a zip archive holding the given (name, content) entries.
inline bool makeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return false;
        file.write(entry.second);
        file.close();
    }
    zip.close();
    // The error code is read after close, so a failure that only shows while the archive is
    // finished still makes the call return false.
    return zip.getZipError() == 0;
}

// A package declaring the given versions, with some payload beside them.
inline bool makePackage(const QString &path, const QString &boot, const QString &program)
{
    // Lines end in CR LF; boot "A" and program "B" give
    // "SystemVersion:A\r\nSoftwareVersion:B\r\n".
    const QByteArray version =
        QStringLiteral("SystemVersion:%1\r\nSoftwareVersion:%2\r\n").arg(boot, program).toUtf8();
    // A 100000-byte payload entry sits beside the version text, so the package holds more than the
    // entry being parsed.
    return makeZip(path, {{QStringLiteral("Version"), version},
                          {QStringLiteral("firmware.img"), QByteArray(100000, '\x5a')}});
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Returns true only when every byte was written, and Truncate drops any longer earlier
    // content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
