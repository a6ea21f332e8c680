// Decoding the system's device-change messages into hot-plug notifications.
#include "device/hotplug.h"

#include <QTest>

using namespace hotplug;

// Table-driven test of decodeDeviceChange. Each row gives an event code, a device type, an
// interface name and volume flags, and expects the notification written as flag, vendor and
// product joined by spaces, or an empty string when nothing is reported. Going by the rows, a
// capture interface gives flag 1 on arrival and 0 on removal, with both ids taken from its name. A
// volume gives 11 and 10 without ids, and a node change gives 2.
class TstHotplug : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
};

void TstHotplug::decode_data()
{
    QTest::addColumn<uint>("event");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("volumeFlags");
    QTest::addColumn<QString>("expected"); // "flag vid pid", or "" for nothing
    const QString camera = "\\\\?\\USB#VID_2207&PID_0017&MI_00#7&2f6b2a5d&0&0000#{65e8773d-8f56-"
                           "11d0-a3b9-00a0c9223196}";
    QTest::newRow("nodes changed") << 7u << 0u << "" << 0u << "2  ";
    QTest::newRow("camera arrives") << 0x8000u << 5u << camera << 0u << "1 2207 0017";
    QTest::newRow("camera removed") << 0x8004u << 5u << camera << 0u << "0 2207 0017";
    // These names carry no vendor and product pair in the expected place, or are too short to hold
    // one, and each must decode to nothing.
    QTest::newRow("USB storage disk")
        << 0x8000u << 5u << "\\\\?\\USBSTOR#Disk&Ven_Generic&Prod_Flash#0123#{53f56307}" << 0u
        << "";
    QTest::newRow("ten characters") << 0x8000u << 5u << "\\\\?\\US#V&P" << 0u << "";
    QTest::newRow("no second field") << 0x8000u << 5u << "\\\\?\\ROOT_DEVICE_NAME" << 0u << "";
    QTest::newRow("no & in second field") << 0x8000u << 5u << "\\\\?\\HID#VID_2207#x" << 0u << "";
    QTest::newRow("volume arrives") << 0x8000u << 2u << "" << 0u << "11  ";
    QTest::newRow("volume removed") << 0x8004u << 2u << "" << 0u << "10  ";
    QTest::newRow("media volume") << 0x8000u << 2u << "" << 1u << "";
    QTest::newRow("other event") << 0x8001u << 5u << camera << 0u << "";
    QTest::newRow("other device type") << 0x8000u << 3u << camera << 0u << "";
}

void TstHotplug::decode()
{
    QFETCH(uint, event);
    QFETCH(uint, type);
    QFETCH(QString, name);
    QFETCH(uint, volumeFlags);
    QFETCH(QString, expected);
    const std::optional<Notification> n = decodeDeviceChange(event, type, name, volumeFlags);
    // Empty ids format as empty strings, which is why rows such as the node change end in two
    // spaces.
    QCOMPARE(n ? QString("%1 %2 %3").arg(n->flag).arg(n->vid, n->pid) : QString(), expected);
}

QTEST_APPLESS_MAIN(TstHotplug)
#include "tst_hotplug.moc"
