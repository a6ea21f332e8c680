#pragma once

// The extension-unit command channel. Each exchange finds the camera among the
// capture devices, binds it, opens the extension unit's node, performs its
// property requests and releases everything before it returns; nothing is
// kept between exchanges.

#include "platform/platform.h"

#include <QUuid>

#include <memory>

// An open control on a bound device's extension-unit node. Destroying it (or
// close()) releases the node.
class ExtensionControl
{
public:
    ExtensionControl() = default;
    ~ExtensionControl() { close(); }
    ExtensionControl(const ExtensionControl &) = delete;
    ExtensionControl &operator=(const ExtensionControl &) = delete;

    void attach(platform::BoundDevice *device);
    void close();
    int set(const platform::Frame &frame);
    int get(platform::Frame &frame);

private:
    platform::BoundDevice *m_device = nullptr;
};

class UvcExtension
{
public:
    // The property request always addresses this node.
    static constexpr quint32 RequestNode = 3;
    static constexpr int Attempts = 3;

    static bool BindFilter(std::unique_ptr<platform::BoundDevice> *ppIBase);
    static int uvcExtendInit(ExtensionControl *pIKs, platform::BoundDevice *pIBase);
    static int findExtendNodeId(platform::BoundDevice *pKsTopologyInfo, const QUuid &nodeType,
                                quint32 *nodeId);
    static int getMatchMachineByPidVid(const char *path);

    // One query: the number of bytes copied into `buf` (the reply's payload
    // and check byte, cut to `size`), or -1.
    static int internalgetUvcExtendData(unsigned char command, unsigned char *buf, int size);
    // One write of `bufLen` payload bytes: 0 or -1.
    static int internalsetUvcExtendData(unsigned char command, const unsigned char *buf,
                                        unsigned char bufLen);
    // The same with up to three attempts, stopping at the first success.
    static int getUvcExtendData(unsigned char command, unsigned char *buf, int size);
    static int setUvcExtendData(unsigned char command, const unsigned char *buf,
                                unsigned char bufLen);
};

// Runs `attempt` up to `count` times, stopping at the first result other
// than -1, and returns the last result.
template <typename Attempt> int withAttempts(int count, Attempt attempt)
{
    int result = -1;
    for (int i = 0; i < count && result == -1; ++i)
        result = attempt();
    return result;
}
