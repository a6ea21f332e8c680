/*
 * Lists the system's drive roots, opens a volume to query its storage device number, and
 * enumerates present disk interfaces. It keeps only the disks whose parent device identifier
 * starts with USB\VID. Small owner types close file handles and destroy the SetupAPI device
 * information set on every return path, including the loop's early continues. Opened volumes and
 * USB disks share one device-number query, so the two can be compared by number.
 */
#include "platform/windows/winstorage.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>
#include <winioctl.h>
// clang-format on

#include <QUuid>

#include <vector>

namespace platform::windows
{

namespace
{

const GUID diskInterfaceClass = QUuid("{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}");

// A handle closed when its owner goes.
class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    // Both INVALID_HANDLE_VALUE and null count as no handle, so neither is ever passed to
    // CloseHandle.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Asks the storage driver for the device number behind an open handle. On failure the Win32 error
// is wrapped as an HRESULT and *number is left untouched.
HRESULT storageDeviceNumber(HANDLE handle, quint32 *number)
{
    STORAGE_DEVICE_NUMBER info{};
    static_assert(sizeof info == 12, "STORAGE_DEVICE_NUMBER is 12 bytes");
    DWORD returned = 0;
    if (!DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &info, sizeof info,
                         &returned, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    *number = info.DeviceNumber;
    return S_OK;
}

class WinOpenVolume : public OpenVolume
{
public:
    explicit WinOpenVolume(HANDLE handle) : m_handle(handle) {}
    int deviceNumber(quint32 *number) override
    {
        return storageDeviceNumber(m_handle.get(), number);
    }

private:
    Handle m_handle;
};

// Destroys a device information set when its owner goes.
struct InfoSet {
    HDEVINFO set;
    ~InfoSet()
    {
        if (set != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(set);
    }
};

} // namespace

QVector<VolumeRoot> WinStorage::volumeRoots()
{
    QVector<VolumeRoot> roots;
    wchar_t buffer[260] = {};
    const DWORD length = GetLogicalDriveStringsW(260 - 1, buffer);
    if (length == 0 || length >= 260)
        return roots;
    for (const wchar_t *root = buffer; *root; root += wcslen(root) + 1) {
        const UINT type = GetDriveTypeW(root);
        const QString text = QString::fromWCharArray(root);
        roots.append({text, text.left(2), type == DRIVE_REMOVABLE || type == DRIVE_FIXED});
    }
    return roots;
}

int WinStorage::openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume)
{
    // \\?\E: names the volume itself; opening it for writing needs
    // administrator rights.
    const QString path = QStringLiteral("\\\\?\\") + root.root.left(2);
    HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    *volume = std::make_unique<WinOpenVolume>(handle);
    return S_OK;
}

QVector<DiskInterface> WinStorage::usbDisks()
{
    QVector<DiskInterface> disks;
    InfoSet info{SetupDiGetClassDevsW(&diskInterfaceClass, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)};
    if (info.set == INVALID_HANDLE_VALUE)
        return disks;

    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof entry;
        if (!SetupDiEnumDeviceInterfaces(info.set, nullptr, &diskInterfaceClass, index, &entry))
            break; // ERROR_NO_MORE_ITEMS, or the enumeration failed
        DWORD size = 0;
        // The first call only measures the size. It must fail with ERROR_INSUFFICIENT_BUFFER; any
        // other outcome skips the entry.
        if (SetupDiGetDeviceInterfaceDetailW(info.set, &entry, nullptr, 0, &size, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            continue;
        // One extra wchar_t beyond the measured size is allocated as spare room after the path.
        std::vector<std::uint8_t> storage(size + sizeof(wchar_t));
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W *>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W); // the fixed part
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!SetupDiGetDeviceInterfaceDetailW(info.set, &entry, detail, size, nullptr, &device))
            continue;

        DiskInterface disk;
        DEVINST parent = 0;
        wchar_t parentId[520] = {};
        if (CM_Get_Parent(&parent, device.DevInst, 0) == CR_SUCCESS &&
            CM_Get_Device_IDW(parent, parentId, 520, 0) == CR_SUCCESS) {
            disk.parentIdKnown = true;
            disk.parentId = QString::fromWCharArray(parentId);
        }
        // toUpper makes the prefix test case-insensitive, so usb\vid also matches. A disk whose
        // parent cannot be read is skipped like a non-USB one.
        if (!disk.parentIdKnown || !disk.parentId.toUpper().startsWith(QLatin1String("USB\\VID")))
            continue; // not a USB disk: not opened
        // Access 0 opens the device for queries only, which is enough for the device-number
        // request.
        Handle handle(CreateFileW(detail->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
        if (!handle.valid())
            continue;
        // A disk whose number query fails is still listed, with deviceNumberKnown false.
        disk.deviceNumberKnown = storageDeviceNumber(handle.get(), &disk.deviceNumber) == S_OK;
        disks.append(disk);
    }
    return disks;
}

} // namespace platform::windows
