/*
 * Emulates the camera firmware's end of the extension-unit frame protocol. write checks a host
 * frame and then does one of three things: it builds the reply that reply() hands out, stores a
 * one-byte setting, or reports that the camera should become a drive. install checks a package
 * against a checksum file and adopts the package's versions. The version strings are shared: a
 * query reports them, and a successful install replaces them. Only a valid query replaces m_reply,
 * so the same reply is read again until the next valid query.
 */
#include "camerafirmware.h"

#include "device/uvcframe.h"
#include "upgrade/firmwarepackage.h"

namespace
{

// The commands whose state is a single byte held in settings, as opposed to the text queries
// handled below.
bool isSetting(int command)
{
    return command == uvcframe::Mirror || command == uvcframe::LightSwitch ||
           command == uvcframe::LightMode || command == uvcframe::CodecCapability;
}

} // namespace

CameraFirmware::CameraFirmware()
{
    settings = {{uvcframe::Mirror, 1},
                {uvcframe::LightSwitch, 1},
                {uvcframe::LightMode, 0},
                {uvcframe::CodecCapability, 1}};
}

CameraFirmware::Action CameraFirmware::write(const platform::Frame &frame)
{
    const int n = frame[2];
    // Checked layout: bytes 0 and 1 are 0xAA 0xBB, byte 2 counts the command plus payload, and the
    // byte after them must equal checkByte over the first 3 + n bytes. With n = 2, the command is
    // byte 3, the payload is byte 4 and the check byte is byte 5.
    if (frame[0] != 0xAA || frame[1] != 0xBB || n < 1 || n > uvcframe::MaxWritePayload + 1 ||
        uvcframe::checkByte(frame.data(), 3 + n) != frame[3 + n])
        return Action::Rejected;
    const int command = frame[3];
    const unsigned char *payload = frame.data() + 4;
    const int length = n - 1;

    // A lone 0xFF payload byte marks a query for settings and texts alike; writes store only 0 or
    // 1, so the two cannot be confused.
    if (length == 1 && payload[0] == 0xFF) {
        QByteArray answer;
        if (isSetting(command)) {
            answer = QByteArray(1, char(settings.value(command)));
        } else {
            QString text;
            switch (command) {
            case uvcframe::SerialNumber:
                text = serialNumber;
                break;
            case uvcframe::ExternalVersion:
                text = externalVersion;
                break;
            case uvcframe::ProgramVersion:
                text = programVersion;
                break;
            case uvcframe::BootVersion:
                text = bootVersion;
                break;
            default:
                return Action::Rejected;
            }
            // Texts end with a zero byte; the payload holds at most 54 bytes.
            answer = text.toUtf8().left(uvcframe::MaxReplyLength - 2);
            // The zero is appended after left(), so it is kept even when a long text is cut.
            answer.append('\0');
        }
        m_reply = uvcframe::writeFrame(static_cast<unsigned char>(command),
                                       reinterpret_cast<const unsigned char *>(answer.constData()),
                                       answer.size());
        return Action::None;
    }
    // Any value other than 0 or 1 for a setting falls through to Rejected and leaves the stored
    // byte as it was.
    if (isSetting(command) && length == 1 && payload[0] <= 1) {
        settings[command] = payload[0];
        return Action::None;
    }
    if (command == uvcframe::UpgradeMode && length == 1 && payload[0] == 0)
        return Action::EnterUpgradeDrive;
    if (command == uvcframe::ExportMode && length == 1 && payload[0] == 0)
        return Action::EnterExportDrive;
    return Action::Rejected;
}

bool CameraFirmware::install(const QString &packagePath, const QByteArray &checksumFile,
                             QString *why)
{
    const QByteArray digest = firmwarepackage::getFileMd5(packagePath);
    // The checksum file must begin with the digest followed by two spaces. An empty digest,
    // returned for a package that cannot be hashed, fails as well.
    if (digest.isEmpty() || !checksumFile.startsWith(digest + "  ")) {
        *why = QStringLiteral("checksum mismatch: package %1, MD5.txt %2")
                   .arg(QString::fromLatin1(digest), QString::fromLatin1(checksumFile.left(32)));
        return false;
    }
    QString boot;
    QString program;
    if (firmwarepackage::loadBootAndProgramVersion(packagePath, boot, program) != 0) {
        *why = QStringLiteral("no valid Version entry");
        return false;
    }
    // Versions are replaced only after both checks pass. The external version then reports the
    // program version.
    bootVersion = boot;
    programVersion = program;
    externalVersion = program;
    *why = QStringLiteral("installed boot %1 program %2").arg(boot, program);
    return true;
}
