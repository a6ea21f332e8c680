#pragma once

#include <QString>

namespace crashreporter
{

// Installs the process-wide crash handler. On a fatal fault it writes a dump
// into "../dmp/<yyyy_MM_dd_hh_mm_ss>.dmp" (relative to the current directory
// at the time of the crash) and lets the process end as it would have.
// Nothing is logged and nothing is shown. Each platform has its own source.
void install();

// Sets the folder dumps go to (made on demand, one level: its parent must
// exist). Call before threads start; the handler reads it without locking.
void setDumpFolder(const QString &folder);

// Where the dump is named from the UTC time plus a stored offset (the time
// zone cannot be read safely during a crash), takes the current offset.
// install() does it once; calling it now and then follows daylight-saving
// and time-zone changes. Elsewhere it does nothing.
void refreshLocalTime();

} // namespace crashreporter
