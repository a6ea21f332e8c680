#pragma once

#include <QString>

namespace filenames
{

// A file name for the download folder made from text that comes from outside
// (the network, the camera): the text itself when it is a plain name,
// otherwise a stable replacement that cannot leave the folder.
QString safeFileName(const QString &name);

} // namespace filenames
