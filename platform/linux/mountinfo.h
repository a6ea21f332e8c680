#pragma once

// Parsing /proc/self/mountinfo.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace platform::linuxos
{

struct MountEntry {
    quint32 device = 0; // major << 20 | minor of the mounted device
    QString root;       // the folder of the file system mounted there
    QString mountPoint; // escapes (\040 and friends) decoded
    QString fsType;
    QString source;
};

// Decodes the octal escapes (\040 space, \011 tab, \012 newline, \134
// backslash) the kernel writes in mount paths.
QString unescapeMountField(const QByteArray &field);

// The entries in file order; malformed lines are skipped.
QVector<MountEntry> parseMountInfo(const QByteArray &text);

} // namespace platform::linuxos
