#pragma once

// What the camera's firmware answers on its extension unit, and how it
// installs a package found on its drive. No USB here: the gadget side feeds
// it the frames the host writes and sends back the replies it builds.

#include "platform/platform.h"

#include <QMap>
#include <QString>

class CameraFirmware
{
public:
    // What a frame written by the host asks the camera to do beyond replying.
    enum class Action { None, EnterUpgradeDrive, EnterExportDrive, Rejected };

    CameraFirmware();

    QString serialNumber = QStringLiteral("EMU2207CAM00000042");
    QString externalVersion = QStringLiteral("V1.0.0");
    QString programVersion = QStringLiteral("1.0.0.000001");
    QString bootVersion = QStringLiteral("1.0.0");
    // The one-byte settings by command code (0x01, 0x02, 0x06, 0x07).
    QMap<int, int> settings;

    // A frame written with SET_CUR. A query frame (payload 0xFF) selects the
    // reply that the next GET_CUR reads; a write frame changes a setting or
    // switches the camera to its drive. A malformed frame is rejected and
    // leaves the pending reply unchanged.
    Action write(const platform::Frame &frame);
    // The frame GET_CUR reads: the reply to the last query, or zeros.
    platform::Frame reply() const { return m_reply; }

    // Installs the package when the checksum file names its digest and its
    // "Version" entry is valid; the camera then reports the package's
    // versions. Returns a line saying what happened.
    bool install(const QString &packagePath, const QByteArray &checksumFile, QString *why);

private:
    platform::Frame m_reply{};
};
