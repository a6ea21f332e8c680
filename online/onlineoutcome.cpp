/*
 * Maps a version check's status and offered URL to the text and visibility of the main page's
 * online controls.
 */
#include "onlineoutcome.h"

#include "upgrade/cdeviceupgradebean.h"

#include <QCoreApplication>

namespace onlineoutcome
{

// A failed check wins even when a URL is present.
Controls afterCheck(int status, const QString &url)
{
    if (status == CDeviceUpgradeBean::CheckFailed)
        return {QT_TRANSLATE_NOOP("Widget", "Network exception"), false, false, true};
    if (!url.isEmpty())
        return {QT_TRANSLATE_NOOP("Widget", "Find a new version and upgrade it>"), true, true,
                false};
    return {QT_TRANSLATE_NOOP("Widget", "Is the latest version"), false, false, true};
}

} // namespace onlineoutcome
