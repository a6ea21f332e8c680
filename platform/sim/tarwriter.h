#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace platform::sim
{

// A POSIX ustar archive of regular files (name, content), each with mode
// 0644 and the given modification time, padded to whole 10240-byte records
// as tar programs write them. Names longer than 100 bytes are refused
// (empty result): the simulated camera's names are short.
QByteArray tarArchive(const QList<QPair<QString, QByteArray>> &files, const QDateTime &mtime);

} // namespace platform::sim
