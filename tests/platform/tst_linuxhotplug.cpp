// udev events as the main window's hot-plug notifications.
#include "platform/linux/udevnotifications.h"

#include <QTest>

using namespace platform::linuxos;

class TstLinuxHotplug : public QObject
{
    Q_OBJECT
private slots:
    void mapping_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("devtype");
        QTest::addColumn<QString>("sysname");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("fsUsage");
        QTest::addColumn<int>("flag"); // -1: no notification
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QString>("pid");
        QTest::newRow("capture node added") << "add"
                                            << "video4linux"
                                            << ""
                                            << "video0"
                                            << "2207"
                                            << "" << 1 << "2207"
                                            << "0017";
        QTest::newRow("capture node removed, hex in upper case") << "remove"
                                                                 << "video4linux"
                                                                 << ""
                                                                 << "video0"
                                                                 << "046d"
                                                                 << "" << 0 << "046D"
                                                                 << "0017";
        QTest::newRow("node off USB") << "add"
                                      << "video4linux"
                                      << ""
                                      << "video2"
                                      << ""
                                      << "" << -1 << ""
                                      << "";
        QTest::newRow("node changed") << "change"
                                      << "video4linux"
                                      << ""
                                      << "video0"
                                      << "2207"
                                      << "" << -1 << ""
                                      << "";
        QTest::newRow("partition added") << "add"
                                         << "block"
                                         << "partition"
                                         << "sda1"
                                         << "2207"
                                         << "filesystem" << 11 << ""
                                         << "";
        QTest::newRow("partition removed") << "remove"
                                           << "block"
                                           << "partition"
                                           << "sda1"
                                           << "2207"
                                           << "" << 10 << ""
                                           << "";
        QTest::newRow("file system on a whole disk") << "add"
                                                     << "block"
                                                     << "disk"
                                                     << "sdb"
                                                     << ""
                                                     << "filesystem" << 11 << ""
                                                     << "";
        QTest::newRow("disk with a partition table") << "add"
                                                     << "block"
                                                     << "disk"
                                                     << "sda"
                                                     << "2207"
                                                     << "" << -1 << ""
                                                     << "";
        QTest::newRow("USB device added") << "add"
                                          << "usb"
                                          << "usb_device"
                                          << "2-1"
                                          << "2207"
                                          << "" << 2 << ""
                                          << "";
        QTest::newRow("USB device bound") << "bind"
                                          << "usb"
                                          << "usb_device"
                                          << "2-1"
                                          << "2207"
                                          << "" << -1 << ""
                                          << "";
        QTest::newRow("USB interface") << "add"
                                       << "usb"
                                       << "usb_interface"
                                       << "2-1:1.0"
                                       << "2207"
                                       << "" << -1 << ""
                                       << "";
        QTest::newRow("sound card removed") << "remove"
                                            << "sound"
                                            << ""
                                            << "card1"
                                            << "2207"
                                            << "" << 2 << ""
                                            << "";
        QTest::newRow("sound card's pcm") << "add"
                                          << "sound"
                                          << ""
                                          << "pcmC1D0p"
                                          << "2207"
                                          << "" << -1 << ""
                                          << "";
        QTest::newRow("other subsystem") << "add"
                                         << "input"
                                         << ""
                                         << "event3"
                                         << "2207"
                                         << "" << -1 << ""
                                         << "";
    }

    void mapping()
    {
        QFETCH(QString, action);
        QFETCH(QString, subsystem);
        QFETCH(QString, devtype);
        QFETCH(QString, sysname);
        QFETCH(QString, vendor);
        QFETCH(QString, fsUsage);
        QFETCH(int, flag);
        QFETCH(QString, vid);
        QFETCH(QString, pid);
        UdevEvent event{action,  subsystem, devtype,
                        sysname, vendor,    vendor.isEmpty() ? QString() : QStringLiteral("0017"),
                        fsUsage};
        const std::optional<Notice> notice = noticeForEvent(event);
        QCOMPARE(notice.has_value(), flag >= 0);
        if (!notice)
            return;
        QCOMPARE(notice->flag, flag);
        QCOMPARE(notice->vid, vid);
        QCOMPARE(notice->pid, pid);
    }
};

QTEST_GUILESS_MAIN(TstLinuxHotplug)
#include "tst_linuxhotplug.moc"
