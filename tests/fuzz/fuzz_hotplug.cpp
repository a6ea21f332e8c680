// The device-change decoder on arbitrary interface names and message fields:
// a decoded name yields a vid and pid of at most four characters taken from
// it, and a notification carries one of the window's five flags.
#include "device/hotplug.h"
#include "tests/fuzz/fuzzcheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 12)
        return 0;
    unsigned fields[3];
    std::memcpy(fields, data, sizeof fields);
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 12, int(size - 12));

    QString vid;
    QString pid;
    if (hotplug::decodeInterfaceName(name, &vid, &pid)) {
        FUZZ_CHECK(vid.size() <= 4 && pid.size() <= 4);
        FUZZ_CHECK(name.contains(vid) && name.contains(pid));
        FUZZ_CHECK(name.size() > 10 && !name.contains(QLatin1String("USBSTOR")));
    }

    // Real messages carry only a few events and device types; map some of
    // the input onto them so those paths are reached often.
    const unsigned events[] = {hotplug::DevNodesChanged, hotplug::DeviceArrival,
                               hotplug::DeviceRemoveComplete, fields[0]};
    const unsigned types[] = {hotplug::DevTypeVolume, hotplug::DevTypeDeviceInterface, fields[1]};
    const std::optional<hotplug::Notification> note =
        hotplug::decodeDeviceChange(events[fields[0] % 4], types[fields[1] % 3], name, fields[2]);
    if (note) {
        FUZZ_CHECK(note->flag == 0 || note->flag == 1 || note->flag == 2 || note->flag == 10 ||
                   note->flag == 11);
        FUZZ_CHECK(note->vid.size() <= 4 && note->pid.size() <= 4);
        FUZZ_CHECK(name.contains(note->vid) && name.contains(note->pid));
    }
    return 0;
}
