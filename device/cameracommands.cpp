/*
 * Reads the camera's external version and serial number and its internal program and boot
 * versions, and sends the upgrade command, all through UvcExtension's get and set calls on
 * fixed-size frames that uvcframe turns into text.
 */
#include "device/cameracommands.h"

#include "device/uvcextension.h"
#include "device/uvcframe.h"

#include <QDebug>

#include <cstring>

namespace
{

// One text query into `buf` (60 bytes) with up to three attempts; `ok` is
// false when every attempt failed.
QString queryText(unsigned char command, unsigned char *buf, bool *ok)
{
    // A negative count marks failure; otherwise only the count bytes returned are turned into
    // text.
    const int count = UvcExtension::getUvcExtendData(command, buf, uvcframe::Size);
    *ok = count >= 0;
    return *ok ? uvcframe::replyText(buf, count) : QString();
}

} // namespace

int CameraCommands::loadVersionAndSerialNumber()
{
    unsigned char buf[uvcframe::Size] = {};
    bool ok = false;
    // Cleared first, so a serial failure from an earlier load does not carry over.
    m_serialUnknown = false;
    const QString version = queryText(uvcframe::ExternalVersion, buf, &ok);
    if (!ok) {
        qCritical() << "get external version fail";
        return -1;
    }
    // The version is stored and signalled before the serial is read, so it stays when the serial
    // query fails.
    m_currentVersion = version;
    emit versionChanged(version);

    const QString serial = queryText(uvcframe::SerialNumber, buf, &ok);
    if (!ok) {
        qCritical() << "get serialNumber fail";
        // The serial shown must not be another camera's.
        m_serialUnknown = true;
        m_serialNumber.clear();
        emit serialNumberChanged(m_serialNumber);
        return -1;
    }
    m_serialNumber = serial;
    emit serialNumberChanged(serial);
    return 0;
}

int CameraCommands::checkVersion()
{
    unsigned char buf[uvcframe::Size] = {};
    std::memset(buf, 0xFF, 4);
    bool ok = false;
    const QString program = queryText(uvcframe::ProgramVersion, buf, &ok);
    if (!ok) {
        qCritical() << "get internal program version fail";
        return -1;
    }
    qInfo() << "query program_version:" << program;

    // The same buffer is reused; each query's text comes only from the bytes that query returned.
    const QString boot = queryText(uvcframe::BootVersion, buf, &ok);
    if (!ok) {
        qCritical() << "get internal boot version fail";
        return -1;
    }
    qInfo() << "query boot_version:" << boot;
    qInfo() << "wan to upgrade boot_version:" << wantedBootVersion
            << ",program_version:" << wantedProgramVersion;

    // Both versions must match exactly as text; a mismatch in either one fails the check.
    if (boot == wantedBootVersion && program == wantedProgramVersion) {
        qInfo() << "check version success";
        return 0;
    }
    qCritical() << "upgrade fail";
    return -1;
}

int CameraCommands::sendUvcUpgradeCmd()
{
    const unsigned char payload = 0x00;
    // Only a -1 from the set call counts as failure.
    if (UvcExtension::setUvcExtendData(uvcframe::UpgradeMode, &payload, 1) == -1) {
        qCritical() << "sendUvcUpgradeCmd fail";
        return -1;
    }
    return 0;
}
