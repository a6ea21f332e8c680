/*
 * Opens the camera's extension unit for a single exchange. openChannel calls BindFilter, which
 * binds the first capture input whose path carries the current vendor number. It then calls
 * uvcExtendInit, which opens the topology, finds the node of the device-specific type, opens it
 * and attaches the device to an ExtensionControl. Queries and writes send one frame through that
 * control and release the node, then the device, as they return. The public wrappers repeat an
 * exchange that failed.
 */
#include "device/uvcextension.h"

#include "device/machinetable.h"
#include "device/uvcframe.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

using namespace platform;

void ExtensionControl::attach(BoundDevice *device)
{
    // Closing first releases any node opened on a previously attached device before the control
    // switches to the new one.
    close();
    m_device = device;
}

void ExtensionControl::close()
{
    if (m_device)
        m_device->closeNode();
    m_device = nullptr;
}

int ExtensionControl::set(const Frame &frame)
{
    return m_device ? m_device->extensionSet(UvcExtension::RequestNode, frame) : ErrorPointer;
}

int ExtensionControl::get(Frame &frame)
{
    return m_device ? m_device->extensionGet(UvcExtension::RequestNode, frame) : ErrorPointer;
}

int UvcExtension::getMatchMachineByPidVid(const char *path)
{
    int vendor = 0;
    // Only the vendor number is compared, against currentVid, so any pid matches. An empty or
    // non-numeric currentVid makes the target 0.
    if (!devicepath::loggedVendorNumber(path, &vendor))
        return -1;
    return vendor == devicepath::currentVendorNumber() ? 0 : -1;
}

bool UvcExtension::BindFilter(std::unique_ptr<BoundDevice> *ppIBase)
{
    if (!ppIBase) {
        qCritical() << "pIBase == NULL";
        return false;
    }
    // A device already held is released, so on return the pointer holds only the newly bound
    // device or nothing.
    if (*ppIBase) {
        qWarning() << "*ppIBase != NULL";
        ppIBase->reset();
    }

    QVector<VideoInput> inputs;
    ListStep step = ListStep::None;
    int rc = backend().video().listInputs(&inputs, &step);
    // A failure to create the enumerator has its own log text; any other listing failure is caught
    // by the next check.
    if (rc != Ok && step == ListStep::CreateEnumerator) {
        qCritical() << "CoCreateInstance error,hr:" << rc;
        return false;
    }
    if (rc != Ok || inputs.isEmpty()) {
        // An empty category is reported like a failure (the system's "no
        // items" result, 1).
        qCritical() << "CreateClassEnumerator error,hr:" << (rc != Ok ? rc : 1);
        return false;
    }

    // Inputs are tried in listing order and the first match is bound. A failed bind ends the
    // search with false, and so does finding no match.
    for (const VideoInput &input : qAsConst(inputs)) {
        // Device paths are read into a 256-byte buffer.
        const QByteArray path = input.devicePath.left(255);
        if (getMatchMachineByPidVid(path.constData()) != 0)
            continue;
        rc = backend().video().bind(input, ppIBase);
        if (rc != Ok) {
            ppIBase->reset();
            qCritical() << "pIMoniker->BindToObject error,hr:" << Qt::hex << rc;
            return false;
        }
        return true;
    }
    return false;
}

int UvcExtension::findExtendNodeId(BoundDevice *pKsTopologyInfo, const QUuid &nodeType,
                                   quint32 *nodeId)
{
    if (!pKsTopologyInfo || !nodeId)
        return ErrorPointer;
    quint32 count = 0;
    const int rc = pKsTopologyInfo->nodeCount(&count);
    if (rc != Ok) {
        qCritical() << "pKsTopologyInfo->get_NumNodes fail";
        return rc;
    }
    // A topology without nodes gives ErrorFail. That is kept apart from the -1 returned when nodes
    // exist but none has the wanted type.
    if (count == 0) {
        qCritical() << "dwNumNodes == 0";
        return ErrorFail;
    }
    for (quint32 node = 0; node < count; ++node) {
        QUuid type;
        // A node whose type cannot be read is skipped rather than ending the search; the first
        // node of the wanted type wins.
        if (pKsTopologyInfo->nodeType(node, &type) == Ok && type == nodeType) {
            *nodeId = node;
            return 0;
        }
    }
    qCritical() << "findExtendNodeId fail";
    return -1;
}

int UvcExtension::uvcExtendInit(ExtensionControl *pIKs, BoundDevice *pIBase)
{
    if (!pIKs) {
        qCritical() << "pIKs == NULL";
        return -1;
    }
    if (!pIBase) {
        qCritical() << "pIBase == NULL";
        return -1;
    }
    // The topology must be open before findExtendNodeId can count and type its nodes.
    int rc = pIBase->openTopology();
    if (rc != Ok) {
        qCritical() << "Unable to obtain IKsTopologyInfo,hr:" << Qt::hex << rc;
        return -1;
    }
    quint32 node = 0;
    if (findExtendNodeId(pIBase, devSpecificNodeType(), &node) < 0) {
        qCritical() << "findExtendNodeId fail";
        return -1;
    }
    // openNode reports the failing stage through step; if it leaves step unchanged, the creation
    // stage is the one logged.
    NodeStep step = NodeStep::CreateInstance;
    rc = pIBase->openNode(node, &step);
    if (rc != Ok) {
        if (step == NodeStep::CreateInstance)
            qCritical() << "pKsTopologyInfo->CreateNodeInstance fail,hr:" << Qt::hex << rc;
        else
            qCritical() << "unKnown->QueryInterface fail,hr:" << Qt::hex << rc;
        return -1;
    }
    // The control takes the device only once the node is open, so a failed init leaves pIKs
    // unattached.
    pIKs->attach(pIBase);
    return 0;
}

namespace
{

// Binds the camera and opens its extension unit, logging as the exchanges do.
bool openChannel(std::unique_ptr<BoundDevice> *pIBase, ExtensionControl *pIKs)
{
    if (!UvcExtension::BindFilter(pIBase)) {
        qCritical() << "BindFilter(&pIBase) != true";
        return false;
    }
    if (UvcExtension::uvcExtendInit(pIKs, pIBase->get()) != 0) {
        qCritical() << "uvcExtendInit(&pIKs, pIBase) != 0";
        return false;
    }
    return true;
}

} // namespace

int UvcExtension::internalgetUvcExtendData(unsigned char command, unsigned char *buf, int size)
{
    Frame frame = uvcframe::queryFrame(command);
    // Declared before the control, so the node is closed before the device goes.
    std::unique_ptr<BoundDevice> pIBase;
    ExtensionControl pIKs;
    // On failure, the destructors release whatever openChannel managed to open as the function
    // returns.
    if (!openChannel(&pIBase, &pIKs))
        return -1;

    // The query is written, then read back into the same frame, so the reply replaces the request.
    // A failed write skips the read.
    int rc = pIKs.set(frame);
    if (rc == Ok)
        rc = pIKs.get(frame);
    if (rc != Ok) {
        qCritical() << "pIKsUvcExtendCtrl->KsProperty error, ret:" << rc;
        return -1;
    }

    switch (uvcframe::checkReply(frame, command)) {
    case uvcframe::ReplyProblem::Format:
        qCritical() << "uvc extend format error";
        qCritical() << Qt::hex << "data[0]:" << int(frame[0]) << "data[1]:" << int(frame[1])
                    << "data[2]:" << int(frame[2]) << "data[3]:" << int(frame[3])
                    << "CtlPara:" << int(command);
        return -1;
    case uvcframe::ReplyProblem::Check:
        qCritical() << "uvcExtFramecheck fail";
        return -1;
    case uvcframe::ReplyProblem::None:
        break;
    }

    // From offset 4 the reply holds n bytes: its payload and its check byte. These are cut to
    // size. For example, n = 9 with size 4 copies 4 bytes, and a negative size copies none.
    const int count = std::min(int(frame[2]), std::max(size, 0));
    if (count > 0 && buf)
        std::memcpy(buf, frame.data() + 4, size_t(count));
    // A null buf still performs and checks the whole exchange but reports 0 bytes.
    return buf ? count : 0;
}

int UvcExtension::internalsetUvcExtendData(unsigned char command, const unsigned char *buf,
                                           unsigned char bufLen)
{
    // Oversized payloads are refused before any device is opened, since a frame holds at most 55
    // of them.
    if (bufLen > uvcframe::MaxWritePayload) {
        qCritical() << "setUvcExtendData bufLen > 55";
        return -1;
    }
    std::unique_ptr<BoundDevice> pIBase;
    ExtensionControl pIKs;
    if (!openChannel(&pIBase, &pIKs))
        return -1;

    const Frame frame = uvcframe::writeFrame(command, buf, bufLen);
    const int rc = pIKs.set(frame);
    if (rc != Ok) {
        qCritical() << "pIKs->KsProperty fail, ret:" << rc;
        return -1;
    }
    return 0;
}

int UvcExtension::getUvcExtendData(unsigned char command, unsigned char *buf, int size)
{
    // Each attempt binds and releases the device anew. Only -1 leads to another try, so a query
    // returning 0 bytes ends the loop.
    return withAttempts(Attempts, [&] { return internalgetUvcExtendData(command, buf, size); });
}

int UvcExtension::setUvcExtendData(unsigned char command, const unsigned char *buf,
                                   unsigned char bufLen)
{
    return withAttempts(Attempts, [&] { return internalsetUvcExtendData(command, buf, bufLen); });
}
