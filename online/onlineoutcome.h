#pragma once

#include <QString>

// What the main page's online controls show after a version check.
namespace onlineoutcome
{

struct Controls {
    const char *findNewVerText; // source text, translated in the main page's context
    bool findNewVerEnabled;
    bool newVersionMarkerVisible;
    bool checkButtonVisible;
};

// status: the client's record status after the check; url: the offered package URL.
Controls afterCheck(int status, const QString &url);

} // namespace onlineoutcome
