// udev events as the main window's hot-plug notifications.
#include "platform/linux/udevnotifications.h"

#include <QTest>

using namespace platform::linuxos;

namespace
{

// One udev event and the notice noticeForEvent should make of it. A flag of -1 means the event
// must give no notice, and vid and pid are compared only when a notice is made.
struct Row {
    const char *name;
    UdevEvent event; // action, subsystem, devtype, sysname, vendor, product, fs usage
    int flag;        // -1: no notification
    const char *vid;
    const char *pid;
};

// Only the video4linux rows expect vid and pid. The partition, USB and sound rows carry a vendor
// in the event yet expect empty strings, and a lower-case 046d must come back as 046D.
const Row rows[] = {
    {"capture node added",
     {"add", "video4linux", "", "video0", "2207", "0017", ""},
     1,
     "2207",
     "0017"},
    {"capture node removed, hex in upper case",
     {"remove", "video4linux", "", "video0", "046d", "08e5", ""},
     0,
     "046D",
     "08E5"},
    {"node without a known vendor", {"add", "video4linux", "", "video2", "", "", ""}, 1, "", ""},
    {"node changed", {"change", "video4linux", "", "video0", "2207", "0017", ""}, -1, "", ""},
    {"partition added",
     {"add", "block", "partition", "sda1", "2207", "0017", "filesystem"},
     11,
     "",
     ""},
    {"partition removed", {"remove", "block", "partition", "sda1", "2207", "0017", ""}, 10, "", ""},
    {"file system on a whole disk",
     {"add", "block", "disk", "sdb", "", "", "filesystem"},
     11,
     "",
     ""},
    {"disk with a partition table",
     {"add", "block", "disk", "sda", "2207", "0017", ""},
     -1,
     "",
     ""},
    {"USB device added", {"add", "usb", "usb_device", "2-1", "2207", "0017", ""}, 2, "", ""},
    {"USB device bound", {"bind", "usb", "usb_device", "2-1", "2207", "0017", ""}, -1, "", ""},
    {"USB interface", {"add", "usb", "usb_interface", "2-1:1.0", "2207", "0017", ""}, -1, "", ""},
    {"sound card removed", {"remove", "sound", "", "card1", "2207", "0017", ""}, 2, "", ""},
    {"sound card's pcm", {"add", "sound", "", "pcmC1D0p", "2207", "0017", ""}, -1, "", ""},
    {"other subsystem", {"add", "input", "", "event3", "2207", "0017", ""}, -1, "", ""},
};

} // namespace

class TstLinuxHotplug : public QObject
{
    Q_OBJECT
private slots:
    void mapping_data()
    {
        QTest::addColumn<int>("row");
        // Only the row's index goes into the data table, so Row and UdevEvent need no Qt metatype
        // to serve as a column.
        for (int i = 0; i < int(std::size(rows)); ++i)
            QTest::newRow(rows[i].name) << i;
    }

    void mapping()
    {
        QFETCH(int, row);
        const Row &r = rows[row];
        const std::optional<Notice> notice = noticeForEvent(r.event);
        // A notice must exist exactly when the row's flag is not negative; the fields are compared
        // only after that.
        QCOMPARE(notice.has_value(), r.flag >= 0);
        if (!notice)
            return;
        QCOMPARE(notice->flag, r.flag);
        QCOMPARE(notice->vid, QString::fromLatin1(r.vid));
        QCOMPARE(notice->pid, QString::fromLatin1(r.pid));
    }
};

QTEST_GUILESS_MAIN(TstLinuxHotplug)
#include "tst_linuxhotplug.moc"
