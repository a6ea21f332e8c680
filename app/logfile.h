#pragma once

#include <QString>
#include <QtGlobal>

namespace logfile
{

// File names, relative to the current directory.
inline const char *const kCurrentName = "log.txt";
inline const char *const kOldName = "log_old.txt";

// No written line (line end included) is longer than this many characters.
constexpr qint64 kMaxLineChars = 0x1000000;
// log.txt becomes log_old.txt when the next line would take it past this size.
constexpr qint64 kRotateBytes = 0x5000000;

// The process-wide message handler: appends one line per message to log.txt.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Installs messageHandler with qInstallMessageHandler.
void install();

} // namespace logfile
