/*
 * Holds the supported-model table and the process-wide camera identity, and reads vendor numbers
 * from device paths. vendorNumber takes the digits after "vid_", loggedVendorNumber adds the log
 * lines, and currentVendorNumber gives the number those are compared with.
 */
#include "device/machinetable.h"

#include <QDebug>

#include <climits>
#include <cstring>

const QVector<MachineInfo> machineTable = {
    {QStringLiteral("2207"), QStringLiteral("0017"), QStringLiteral(":/images/pellary_888.png")},
};

QString currentVid;
QString currentPid;

namespace devicepath
{

namespace
{

int leadingNumber(const char *text)
{
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Stops before value * 10 + 9 could pass INT_MAX. For example, a run of eleven nines stops
        // at nine of them (999999999), so a long run gives a cut-off number and never overflows.
        if (value > (INT_MAX - 9) / 10)
            break; // longer runs of digits cannot name a vendor
        value = value * 10 + (*text - '0');
    }
    return value;
}

} // namespace

PathProblem vendorNumber(const char *path, int *vendor)
{
    const char *vid = path ? std::strstr(path, "vid_") : nullptr;
    if (!vid)
        return PathProblem::NoVid;
    *vendor = leadingNumber(vid + 4);
    if (!std::strstr(path, "pid_"))
        return PathProblem::NoPid;
    return PathProblem::None;
}

bool loggedVendorNumber(const char *path, int *vendor)
{
    switch (vendorNumber(path, vendor)) {
    case PathProblem::NoVid:
        qCritical() << "dev_desc not find vid";
        return false;
    case PathProblem::NoPid:
        qCritical() << "dev_desc not find pid";
        return false;
    case PathProblem::None:
        break;
    }
    return true;
}

int currentVendorNumber()
{
    return currentVid.toInt(); // 0 when empty or not a number
}

} // namespace devicepath
