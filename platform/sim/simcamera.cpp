/*
 * Simulates the camera's side of the program: it changes between video, drive and installing
 * states, answers frames written to and read from its extension unit, and queues device
 * notifications. Each change of plan raises m_generation, and every delayed step checks that
 * number before it runs, so a step scheduled under an older plan does nothing. Video mode ends
 * with announceVideoGone. A firmware update flows scheduleDrive, showDrive, watchDrive, install,
 * then plug. Drives are folders under a temporary directory. Faults and delays are public fields
 * that callers set before or during a run.
 */
#include "platform/sim/simcamera.h"

#include "platform/sim/tarwriter.h"

#include "device/timescale.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace platform::sim
{

namespace
{

bool isSetting(int command)
{
    return command == 0x01 || command == 0x02 || command == 0x06 || command == 0x07;
}

// The settings and the four texts (versions and serial number).
bool isQueryable(int command)
{
    return isSetting(command) || (command >= 0x81 && command <= 0x84);
}

// Byte 3+n of a frame: the XOR of the first count bytes, inverted. Example: AA BB 02 01 FF gives
// XOR 0xED, so the check byte is 0x12.
std::uint8_t checkOver(const Frame &frame, int count)
{
    std::uint8_t x = 0;
    for (int i = 0; i < count; ++i)
        x ^= frame[i];
    return std::uint8_t(~x);
}

// The package's two versions, read the way the firmware reads them.
bool readPackageVersions(const QString &zipPath, QString *boot, QString *program)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("Version")))
        return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // Expects "SystemVersion:x" on the first line and "SoftwareVersion:y" on the second; only the
    // text between the first and second colon is kept.
    const QStringList first = QString::fromUtf8(entry.readLine()).trimmed().split(QLatin1Char(':'));
    const QStringList second =
        QString::fromUtf8(entry.readLine()).trimmed().split(QLatin1Char(':'));
    if (first.size() < 2 || first[0] != QLatin1String("SystemVersion") || second.size() < 2 ||
        second[0] != QLatin1String("SoftwareVersion"))
        return false;
    *boot = first[1];
    *program = second[1];
    return true;
}

} // namespace

SimCamera::SimCamera(QObject *parent) : QObject(parent)
{
    // Default one-byte settings, keyed by the same command codes that isSetting accepts.
    settings.bytes = {{0x01, 1}, {0x02, 1}, {0x06, 0}, {0x07, 1}};
    settings.procAmp = {{ProcAmp::Brightness, 128},
                        {ProcAmp::Contrast, 50},
                        {ProcAmp::Saturation, 64},
                        {ProcAmp::Sharpness, 3}};
    // A single non-camera volume, so volume scans always see more than the camera's drive.
    otherVolumes.append(
        {QStringLiteral("system"), 0,
         QStringLiteral("PCI\\VEN_8086&DEV_A352&SUBSYS_00000000&REV_10\\3&11583659&0&B8"), true,
         true});
    connect(&m_watch, &QTimer::timeout, this, &SimCamera::watchDrive);
}

SimCamera::~SimCamera() = default;

QByteArray SimCamera::devicePath() const
{
    // Both ids are filled in from vid and pid, so changing those fields changes every id derived
    // from them (for example "vid_2207&pid_0017" with the defaults).
    return QStringLiteral("\\\\?\\usb#vid_%1&pid_%2&mi_00#7&2f6b2a5d&0&0000#"
                          "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global")
        .arg(vid, pid)
        .toLatin1();
}

QByteArray SimCamera::speakerConnectorId() const
{
    return QStringLiteral("{2}.\\\\?\\usb#vid_%1&pid_%2&mi_02#7&1c4e1d37&0&0002#"
                          "{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\speaker")
        .arg(vid, pid)
        .toLatin1();
}

QString SimCamera::driveParentId() const
{
    return QStringLiteral("USB\\VID_%1&PID_%2\\6&1A2B3C4D&0&3").arg(vid, pid);
}

QString SimCamera::driveRoot() const
{
    return m_base.path() + QStringLiteral("/drive");
}

QString SimCamera::otherVolumePath(const QString &name) const
{
    return m_base.path() + QStringLiteral("/volumes/") + name;
}

QString SimCamera::otherVolumeRoot(const QString &name) const
{
    const QString root = otherVolumePath(name);
    QDir().mkpath(root);
    return root;
}

void SimCamera::setState(State state)
{
    // No signal is sent when the state is unchanged, so listeners only see real transitions.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void SimCamera::emitLater(int flag, const QString &vidText, const QString &pidText)
{
    // The system delivers its notifications as messages, after the change.
    QTimer::singleShot(0, this,
                       [this, flag, vidText, pidText] { emit notify(flag, vidText, pidText); });
}

void SimCamera::announceVideoGone()
{
    emitLater(0, vid, pid);
    emitLater(2);
}

void SimCamera::plug()
{
    // Raising the generation cancels any pending drive, export-hold, list or return step.
    // removeDrive runs even when the camera is already in video mode.
    ++m_generation;
    removeDrive();
    if (m_state == State::Video)
        return;
    if (!notifyBeforeListed) {
        setState(State::Video);
        emitLater(2);
        emitLater(1, vid, pid);
        return;
    }
    // Announced first, then listed after listMs, and announced again once listed.
    emitLater(2);
    emitLater(1, vid, pid);
    const quint64 generation = m_generation;
    QTimer::singleShot(timescale::ms(delays.listMs), this, [this, generation] {
        if (generation != m_generation)
            return;
        setState(State::Video);
        emitLater(2);
    });
}

void SimCamera::unplug()
{
    ++m_generation;
    // A query written before the unplug cannot be answered after it.
    m_pendingQuery = -1;
    if (m_state == State::Video)
        announceVideoGone();
    removeDrive();
    setState(State::Absent);
}

void SimCamera::enterDrive(bool forExport)
{
    ++m_generation;
    if (m_state == State::Video)
        announceVideoGone();
    removeDrive();
    showDrive(forExport);
}

void SimCamera::returnToVideo()
{
    plug();
}

bool SimCamera::unplugIfAt(UnplugAt step)
{
    if (faults.unplugAt != step)
        return false;
    unplug();
    return true;
}

// Unlike enterDrive, the drive appears only after driveAppearMs, and only if the generation has
// not moved on by then.
void SimCamera::scheduleDrive(bool forExport)
{
    // Leaves video mode at once; the drive follows after a while.
    ++m_generation;
    m_pendingQuery = -1;
    announceVideoGone();
    setState(State::Absent);
    if (faults.noDrive)
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(timescale::ms(delays.driveAppearMs), this, [this, generation, forExport] {
        if (generation == m_generation)
            showDrive(forExport);
    });
}

QByteArray SimCamera::configArchive() const
{
    // A few small configuration files, as the camera keeps them.
    QByteArray identity;
    identity += "[device]\nmodel=" + description.toUtf8() + "\nvid=" + vid.toUtf8() +
                "\npid=" + pid.toUtf8() + "\nserial=" + serialNumber.toUtf8() + "\n";
    identity += "[firmware]\nversion=" + externalVersion.toUtf8() +
                "\nprogram=" + programVersion.toUtf8() + "\nboot=" + bootVersion.toUtf8() + "\n";
    QByteArray image = "[image]\n";
    for (auto it = settings.procAmp.constBegin(); it != settings.procAmp.constEnd(); ++it)
        image += "procamp" + QByteArray::number(int(it.key())) + '=' +
                 QByteArray::number(it.value()) + '\n';
    image += "powerline=" + QByteArray::number(settings.powerLine) + '\n';
    QByteArray switches = "[switches]\n";
    for (auto it = settings.bytes.constBegin(); it != settings.bytes.constEnd(); ++it)
        switches += "cmd" + QByteArray::number(it.key(), 16).rightJustified(2, '0') + '=' +
                    QByteArray::number(it.value()) + '\n';
    QByteArray audio =
        "[speaker]\nlevel=" + QByteArray::number(qRound(settings.speakerLevel * 100)) +
        "\nmuted=" + QByteArray(settings.speakerMuted ? "1" : "0") + '\n';
    return tarArchive({{QStringLiteral("config/device.ini"), identity},
                       {QStringLiteral("config/image.ini"), image},
                       {QStringLiteral("config/switches.ini"), switches},
                       {QStringLiteral("config/audio.ini"), audio}},
                      QDateTime::currentDateTime());
}

void SimCamera::showDrive(bool forExport)
{
    // Clears anything left from an earlier drive, so each drive starts empty.
    QDir(driveRoot()).removeRecursively();
    QDir().mkpath(driveRoot());
    m_filesSeen = false;
    if (forExport) {
        QFile tar(driveRoot() + QStringLiteral("/config.tar"));
        if (tar.open(QIODevice::WriteOnly))
            tar.write(configArchive());
    }
    setState(State::Drive);
    emitLater(2);
    emitLater(11);
    // The drive notifications are already queued, so an unplug injected here comes after the drive
    // has been announced.
    if (unplugIfAt(UnplugAt::DriveUp))
        return;
    if (forExport) {
        const quint64 generation = m_generation;
        // The export drive returns to video by itself after exportHoldMs, unless it was replaced
        // or removed first.
        QTimer::singleShot(timescale::ms(delays.exportHoldMs), this, [this, generation] {
            if (generation == m_generation && m_state == State::Drive)
                returnToVideo();
        });
    } else {
        // An update drive instead polls its folder until the package has been written.
        m_watch.start(timescale::ms(delays.watchMs));
    }
}

void SimCamera::removeDrive()
{
    // The poll timer stops even when the camera is not in drive mode.
    m_watch.stop();
    if (m_state != State::Drive)
        return;
    setState(State::Absent);
    removeDriveFolder(0);
    emitLater(10);
    emitLater(2);
}

void SimCamera::removeDriveFolder(int attempt)
{
    // A drive goes whatever the computer holds open on it. Windows keeps a
    // folder with an open file (the copy still writing), so the simulated
    // drive goes as soon as the file is let go.
    if (m_state == State::Drive)
        return; // a new drive in the same place
    // Retries every 50 ms, up to 100 attempts (about five seconds), then leaves the folder in
    // place.
    if (QDir(driveRoot()).removeRecursively() || attempt >= 100)
        return;
    QTimer::singleShot(50, this, [this, attempt] { removeDriveFolder(attempt + 1); });
}

void SimCamera::watchDrive()
{
    if (m_state != State::Drive || m_filesSeen)
        return;
    // Both files must exist, and MD5.txt must already hold a complete line, before the files count
    // as written.
    if (!QFileInfo::exists(driveRoot() + QStringLiteral("/output.zip")))
        return;
    {
        // Closed before the drive may go: Windows cannot remove an open file.
        QFile md5(driveRoot() + QStringLiteral("/MD5.txt"));
        if (!md5.open(QIODevice::ReadOnly) || !md5.readAll().contains('\n'))
            return;
    }
    m_filesSeen = true;
    m_watch.stop();
    if (unplugIfAt(UnplugAt::FilesWritten) || faults.driveNeverGoes)
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(timescale::ms(delays.driveGoMs), this, [this, generation] {
        if (generation == m_generation && m_state == State::Drive)
            install();
    });
}

void SimCamera::install()
{
    QFile package(driveRoot() + QStringLiteral("/output.zip"));
    QByteArray wanted;
    {
        // Closed before the drive goes: Windows deletes no open file.
        QFile md5File(driveRoot() + QStringLiteral("/MD5.txt"));
        if (md5File.open(QIODevice::ReadOnly))
            wanted = md5File.readLine().left(32).toLower();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    const bool digestOk = package.open(QIODevice::ReadOnly) && hash.addData(&package) &&
                          hash.result().toHex() == wanted;
    package.close();
    QString boot;
    QString program;
    // A mismatched digest or an unreadable Version file leaves the old versions in place; installs
    // is counted either way.
    if (digestOk && readPackageVersions(package.fileName(), &boot, &program)) {
        if (faults.otherVersions) {
            boot += QStringLiteral(".1");
            program += QStringLiteral(".1");
        }
        bootVersion = boot;
        programVersion = program;
        externalVersion = program;
    }
    ++installs;

    // removeDrive leaves the state Absent and queues the drive notifications, then Installing
    // replaces Absent.
    removeDrive();
    setState(State::Installing);
    if (unplugIfAt(UnplugAt::DriveGone) || faults.neverReturns)
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(timescale::ms(delays.returnMs), this, [this, generation] {
        if (generation == m_generation && m_state == State::Installing)
            plug();
    });
}

// Each call uses up one of the configured failures; Video-state checks run first, so a missing
// camera does not use one.
bool SimCamera::takeFailure()
{
    if (faults.failExchanges <= 0)
        return false;
    --faults.failExchanges;
    return true;
}

int SimCamera::extensionWrite(const Frame &frame)
{
    if (m_state != State::Video)
        return ErrorGone;
    if (takeFailure())
        return ErrorFail;
    // Recorded before validation, so even malformed frames appear in writtenFrames.
    writtenFrames.append(frame);
    const int n = frame[2];
    // Layout: AA BB n, then n bytes (the command and its data), then the check byte at index 3+n.
    if (frame[0] != 0xAA || frame[1] != 0xBB || n < 1 || n > 56 ||
        frame[3 + n] != checkOver(frame, 3 + n))
        return ErrorFail;
    const int command = frame[3];
    // Data 0xFF on a queryable command is a query, not a write. This also covers the settings, so
    // 0xFF can never be stored as a setting.
    if (n == 2 && frame[4] == 0xFF && isQueryable(command)) {
        m_pendingQuery = command;
        return Ok;
    }
    if (isSetting(command) && n == 2) {
        settings.bytes[command] = frame[4];
        emit settingsChanged();
    } else if (command == 0x03 || command == 0x05) {
        if (!unplugIfAt(UnplugAt::UpgradeCommand))
            scheduleDrive(command == 0x05);
    }
    return Ok;
}

QByteArray SimCamera::replyPayload(int command) const
{
    if (isSetting(command))
        return QByteArray(1, char(settings.bytes.value(command)));
    QString text;
    switch (command) {
    case 0x81:
        text = serialNumber;
        break;
    case 0x82:
        text = externalVersion;
        break;
    case 0x83:
        text = programVersion;
        break;
    case 0x84:
        text = bootVersion;
        break;
    }
    // 53 text bytes plus the zero byte give at most 54 payload bytes, so n stays at most 55 unless
    // TooLong forces 56.
    QByteArray bytes = text.toUtf8().left(53);
    if (!faults.textWithoutZero)
        bytes.append('\0');
    return bytes;
}

int SimCamera::extensionRead(Frame &frame)
{
    if (m_state != State::Video)
        return ErrorGone;
    // The pending query is kept after a reply, so repeated reads return the same answer until
    // another query is written.
    if (takeFailure() || m_pendingQuery < 0 || faults.unansweredQueries.contains(m_pendingQuery))
        return ErrorFail;
    const QByteArray payload = replyPayload(m_pendingQuery);
    frame.fill(0);
    frame[0] = 0xAA;
    frame[1] = 0xBB;
    int n = payload.size() + 1;
    frame[3] = std::uint8_t(m_pendingQuery);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    switch (faults.reply) {
    case ReplyFault::BadHeader:
        frame[0] = 0xAB;
        break;
    case ReplyFault::TooLong:
        n = 56;
        break;
    case ReplyFault::OtherCommand:
        // Flips bit 0x40 of the command, for example 0x81 becomes 0xC1.
        frame[3] = std::uint8_t(m_pendingQuery ^ 0x40);
        break;
    default:
        break;
    }
    frame[2] = std::uint8_t(n);
    // The check byte is computed after the faults are applied, so BadHeader and OtherCommand still
    // carry a valid check; only BadCheck spoils it afterwards.
    frame[3 + n] = checkOver(frame, 3 + n);
    if (faults.reply == ReplyFault::BadCheck)
        frame[3 + n] ^= 0x5A;
    return Ok;
}

} // namespace platform::sim
