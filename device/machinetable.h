#pragma once

#include <QString>
#include <QVector>

// One supported camera model.
struct MachineInfo {
    QString vid;     // four decimal digits as in device paths, "2207"
    QString pid;     // "0017"
    QString picture; // resource path of its picture
};

// The supported models, in matching order.
extern const QVector<MachineInfo> machineTable;

// Identity of the last recognised camera, process-wide; empty at start and
// never cleared.
extern QString currentVid;
extern QString currentPid;

namespace devicepath
{

enum class PathProblem { None, NoVid, NoPid };

// Reads the vendor number of an 8-bit device path: the decimal digits after
// the first "vid_" (case-sensitive); the path must also carry "pid_". The
// number after "pid_" is not read.
PathProblem vendorNumber(const char *path, int *vendor);

// As above, logging "dev_desc not find vid" / "dev_desc not find pid".
bool loggedVendorNumber(const char *path, int *vendor);

// `currentVid` read as a decimal number (empty or not a number gives 0).
int currentVendorNumber();

} // namespace devicepath
