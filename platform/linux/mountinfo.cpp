/*
 * Turns the text of a mountinfo file into MountEntry records, skipping lines that lack the fixed
 * fields, the "-" separator or a well-formed device number, and decoding the kernel's octal
 * escapes in each path field.
 */
#include "platform/linux/mountinfo.h"

#include "platform/linux/sysfs.h"

#include <QFile>

namespace platform::linuxos
{

namespace
{

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, for "\040" 0<<6 | 4<<3 | 0 =
        // 32, a space; any other backslash is copied as is.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out.append(
                char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QFile::decodeName(out);
}

QVector<MountEntry> parseMountInfo(const QByteArray &text)
{
    QVector<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - type source super
        const int separator = fields.indexOf("-");
        if (fields.size() < 10 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.device = parseDevNumber(QString::fromLatin1(fields[2]));
        // parseDevNumber() returns 0 for malformed text, so a 0 is kept only when the field really
        // reads "0:0".
        if (entry.device == 0 && fields[2] != "0:0")
            continue;
        entry.root = unescapeMountField(fields[3]);
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.fsType = unescapeMountField(fields[separator + 1]);
        entry.source = unescapeMountField(fields[separator + 2]);
        entries.append(entry);
    }
    return entries;
}

} // namespace platform::linuxos
