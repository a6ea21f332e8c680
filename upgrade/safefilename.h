#pragma once

#include <QString>

namespace filenames
{

// A file name for the download folder made from text that comes from outside
// (the network, the camera): the text itself when it is a plain name,
// otherwise a stable replacement that cannot leave the folder nor name a
// Windows device (CON, NUL, COM1...).
QString safeFileName(const QString &name);

} // namespace filenames
