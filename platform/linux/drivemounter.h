#pragma once

// Mounting a drive that nobody has mounted yet: through udisks2 over D-Bus,
// the way desktop file managers do (the user's own rights, its own folder
// under /media), or, for root on a system without udisks2, with mount(2) into
// a private folder.

#include <QString>
#include <QStringList>

namespace platform::linuxos
{

class DriveMounter
{
public:
    virtual ~DriveMounter() = default;
    // Mounts the block device `name` ("sda1", node `devNode`); true when it
    // is mounted afterwards (the mount table tells where).
    virtual bool mount(const QString &name, const QString &devNode) = 0;
    // Releases mounts of its own whose device has gone.
    virtual void forgetGone(const QStringList &presentNames) = 0;
};

class SystemDriveMounter : public DriveMounter
{
public:
    // `privateRoot` holds the fallback's mount folders.
    explicit SystemDriveMounter(QString privateRoot);
    ~SystemDriveMounter() override;
    bool mount(const QString &name, const QString &devNode) override;
    void forgetGone(const QStringList &presentNames) override;

private:
    bool mountWithUdisks(const QString &name, bool *serviceMissing);
    bool mountDirectly(const QString &name, const QString &devNode);

    QString m_privateRoot;
    QStringList m_ownMounts; // device names mounted by mountDirectly()
};

} // namespace platform::linuxos
