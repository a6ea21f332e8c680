#pragma once

#include <QObject>
#include <QString>

// The camera's queries and commands built on the extension-unit channel: its
// version and serial number, the version check after an upgrade, and the
// upgrade command. Holds what they read; owns no widgets (the page shows the
// texts when versionChanged / serialNumberChanged arrive).
class CameraCommands : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Reads the external version (0x82) and then the serial number (0x81).
    // 0 when both were read, -1 otherwise. A camera that answers the version
    // but not the serial keeps its version and gets an empty (unknown)
    // serial number; serialUnknown() tells that case apart.
    int loadVersionAndSerialNumber();
    // True when the last load read the version but no serial number.
    bool serialUnknown() const { return m_serialUnknown; }
    // Reads the program (0x83) and boot (0x84) versions and compares them
    // exactly with the wanted ones. 0 when both are equal, -1 otherwise.
    int checkVersion();
    // Writes the upgrade command 0x03 with the payload 0x00.
    int sendUvcUpgradeCmd();

    QString currentVersion() const { return m_currentVersion; }
    QString serialNumber() const { return m_serialNumber; }

    // The versions a package declares, compared by checkVersion().
    QString wantedBootVersion;
    QString wantedProgramVersion;

signals:
    void versionChanged(const QString &version);
    void serialNumberChanged(const QString &serialNumber);

private:
    QString m_currentVersion;
    QString m_serialNumber;
    bool m_serialUnknown = false;
};
