/*
 * Mounts a drive by asking udisks2 over the system D-Bus. Only when that service is neither
 * running nor activatable, and the process runs as root, does it call mount(2) itself into a
 * folder under the private root. Mounts made that way are remembered by device name in
 * m_ownMounts. forgetGone() detaches and removes each one whose name is no longer listed, and the
 * destructor passes an empty list so all of them are released.
 */
#include "platform/linux/drivemounter.h"

#include "platform/linux/deviceio.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

namespace platform::linuxos
{

namespace
{

const QString kUdisksService = QStringLiteral("org.freedesktop.UDisks2");

// File systems a camera drive may carry, tried in this order.
const char *const kFileSystems[] = {"vfat", "exfat", "ntfs3", "ext4"};

} // namespace

SystemDriveMounter::SystemDriveMounter(QString privateRoot) : m_privateRoot(std::move(privateRoot))
{
}

SystemDriveMounter::~SystemDriveMounter()
{
    // An empty list matches no name, so every mount made by mountDirectly() is detached and its
    // folder removed.
    forgetGone({});
}

bool SystemDriveMounter::mount(const QString &name, const QString &devNode)
{
    bool serviceMissing = false;
    // A udisks2 refusal while the service exists ends here with false; the direct fallback is
    // taken only when the service is missing.
    if (mountWithUdisks(name, &serviceMissing))
        return true;
    // mount(2) needs root, so a non-root process without udisks2 can only log the reason.
    if (serviceMissing && geteuid() == 0)
        return mountDirectly(name, devNode);
    if (serviceMissing)
        qWarning().noquote() << "cannot mount" << devNode
                             << ": udisks2 is not running and the program is not root";
    return false;
}

bool SystemDriveMounter::mountWithUdisks(const QString &name, bool *serviceMissing)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // A service that is not registered yet may still be activatable, so the list of activatable
    // names is checked before calling it missing.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kUdisksService).value()) {
        // Activatable services are not registered until first use.
        const QDBusReply<QStringList> activatable =
            bus.isConnected() && bus.interface()
                ? bus.interface()->call(QStringLiteral("ListActivatableNames"))
                : QDBusReply<QStringList>();
        if (!activatable.isValid() || !activatable.value().contains(kUdisksService)) {
            *serviceMissing = true;
            return false;
        }
    }
    // The object path is the device name under block_devices, for "sda1"
    // /org/freedesktop/UDisks2/block_devices/sda1.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kUdisksService, QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name,
        QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Mount"));
    // No password prompt: the program waits for the answer, and a prompt
    // would hold it; without the rights the mount fails and says why.
    call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), true}};
    // Blocks for at most 30000 ms (30 s).
    const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // AlreadyMounted means someone else was quicker: the table shows it.
        if (reply.errorName() == QLatin1String("org.freedesktop.UDisks2.Error.AlreadyMounted"))
            return true;
        qWarning().noquote() << "udisks2 could not mount" << name << ":" << reply.errorMessage();
        return false;
    }
    // The first reply argument is the mount path udisks2 chose.
    qInfo().noquote() << "udisks2 mounted" << name << "at" << reply.arguments().value(0).toString();
    return true;
}

bool SystemDriveMounter::mountDirectly(const QString &name, const QString &devNode)
{
    const QString folder = m_privateRoot + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "cannot create" << folder;
        return false;
    }
    // The private root is limited to the owner, so other users cannot enter the mounts below it.
    QFile::setPermissions(m_privateRoot, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray source = QFile::encodeName(devNode);
    const QByteArray target = QFile::encodeName(folder);
    int error = 0;
    for (const char *type : kFileSystems) {
        // The first type the kernel accepts wins; no setuid, no device nodes and no executables
        // are allowed on the drive.
        if (::mount(source.constData(), target.constData(), type, MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    nullptr) == 0) {
            qInfo().noquote() << "mounted" << devNode << "at" << folder << "as" << type;
            // Remembered so forgetGone() can detach it once the device is gone.
            m_ownMounts.append(name);
            return true;
        }
        // A wrong type reads as EINVAL or ENODEV; anything else will not
        // change with another type.
        error = errno;
        if (error != EINVAL && error != ENODEV)
            break;
    }
    // error holds the errno of the last type tried, or of the first failure that was not a type
    // mismatch.
    qWarning().noquote() << "cannot mount" << devNode << ":" << errnoText(error);
    // Removes the folder made above; rmdir fails on a folder that is not empty.
    QDir().rmdir(folder);
    return false;
}

void SystemDriveMounter::forgetGone(const QStringList &presentNames)
{
    for (auto it = m_ownMounts.begin(); it != m_ownMounts.end();) {
        if (presentNames.contains(*it)) {
            ++it;
            continue;
        }
        const QString folder = m_privateRoot + QLatin1Char('/') + *it;
        // MNT_DETACH unmounts lazily, so a busy mount is still detached; the folder and the entry
        // are dropped even when the unmount fails.
        if (::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) != 0)
            qWarning().noquote() << "cannot unmount" << folder << ":" << errnoText(errno);
        QDir().rmdir(folder);
        it = m_ownMounts.erase(it);
    }
}

} // namespace platform::linuxos
