#pragma once

#include "upgrade/safefilename.h"

#include <QSslConfiguration>
#include <QString>
#include <QtGlobal>

class QUrl;

// Network settings shared by the cloud requests and the package download.
namespace cloudnet
{

// Replies to the token and version requests larger than this are not parsed.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
// Redirects followed by one package download.
constexpr int kMaxRedirects = 10;

// The service's base URL: CAMKEEPER_CLOUD_URL when set, otherwise the Chinese
// endpoint for a Chinese default locale and the international one for others.
QString baseUrl();

// TLS for every cloud exchange: the peer is verified against the system's
// certificate authorities plus those in the file named by CAMKEEPER_CA_FILE,
// unless the build turned verification off.
QSslConfiguration sslConfiguration();

// Whether the package may be fetched from url (the offered address and every
// redirect): https only, plain http only in a build that skips TLS
// verification anyway. why receives the reason for a refusal.
bool packageUrlAllowed(const QUrl &url, QString *why);

// A file name for the download folder made from network-supplied text; the
// rule is shared with names that come from the camera.
using filenames::safeFileName;

} // namespace cloudnet
