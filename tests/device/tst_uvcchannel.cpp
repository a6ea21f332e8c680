// The extension-unit channel against the simulated camera: frames on the
// wire, reply checks, path matching, log texts and released resources.
#include "device/machinetable.h"
#include "device/uvcextension.h"
#include "device/uvcframe.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"

#include <QTest>

using platform::sim::SimCamera;

namespace
{

// Drives the extension-unit channel's static calls against the simulated camera, so each outgoing
// frame can be read back from the simulator and each failure injected there. Helpers turn a sent
// frame into bytes and build a 60-byte expected frame from a short hex prefix. The tests check the
// frame layout, the payload limit, the exact critical lines and -1 result for each injected
// failure, the bytes a successful query copies out, and vendor matching on device paths. init
// restores currentVid to the camera's vendor before each test, since the matching reads it.
QByteArray bytesOf(const platform::Frame &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
}

// 60 bytes: the given hex bytes followed by zeros.
QByteArray padded(const char *hex)
{
    // fromHex reads two digits per byte, so aabb0282ff91 gives six bytes and 54 zeros follow.
    QByteArray bytes = QByteArray::fromHex(hex);
    bytes.append(QByteArray(60 - bytes.size(), '\0'));
    return bytes;
}

} // namespace

class TstUvcChannel : public QObject
{
    Q_OBJECT
private slots:
    void init() { currentVid = QStringLiteral("2207"); }
    void framesOnTheWire_data();
    void framesOnTheWire();
    void writeLimits();
    void failuresAreLoggedAndReleased_data();
    void failuresAreLoggedAndReleased();
    void copiesPayloadAndCheckByte();
    void pathMatching_data();
    void pathMatching();
};

// Frames read as AA BB, length, command, payload, check byte. The 0x82 query carries the one
// payload byte FF, so its length is 2. 0x05 has no payload, so its length is 1 and its check byte
// follows the command directly.
void TstUvcChannel::framesOnTheWire_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("payload"); // empty with query = a query
    QTest::addColumn<bool>("query");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("query 0x82") << 0x82 << QByteArray() << true << padded("aabb0282ff91");
    QTest::newRow("upgrade 0x03") << 0x03 << QByteArray(1, '\0') << false << padded("aabb020300ef");
    QTest::newRow("mirror 0x01") << 0x01 << QByteArray(1, '\0') << false << padded("aabb020100ed");
    QTest::newRow("no payload 0x05") << 0x05 << QByteArray() << false << padded("aabb0105ea");
}

void TstUvcChannel::framesOnTheWire()
{
    QFETCH(int, command);
    QFETCH(QByteArray, payload);
    QFETCH(bool, query);
    QFETCH(QByteArray, wire);
    SimFixture sim;
    // A query is judged only by a positive return; the frame it sent is what the row compares.
    if (query) {
        unsigned char buf[60] = {};
        QVERIFY(UvcExtension::getUvcExtendData(command, buf, 60) > 0);
    } else {
        QCOMPARE(UvcExtension::setUvcExtendData(
                     command, reinterpret_cast<const unsigned char *>(payload.constData()),
                     payload.size()),
                 0);
    }
    QCOMPARE(sim.camera().writtenFrames.size(), 1);
    QCOMPARE(bytesOf(sim.camera().writtenFrames[0]).toHex(), wire.toHex());
}

// Worked limit: header, length, command and 55 payload bytes fill indexes 0 to 58, leaving index
// 59, the last, for the check byte; the length reads 56 because it counts the command as well.
void TstUvcChannel::writeLimits()
{
    SimFixture sim;
    LogCapture log;
    unsigned char payload[56];
    std::fill(std::begin(payload), std::end(payload), 0x01);

    // 55 payload bytes fill the frame up to its last byte, the check byte.
    QCOMPARE(UvcExtension::setUvcExtendData(0x07, payload, 55), 0);
    const platform::Frame &sent = sim.camera().writtenFrames.value(0);
    QCOMPARE(int(sent[2]), 56);
    // The check byte is computed over the 59 bytes before it.
    QCOMPARE(int(sent[59]), int(uvcframe::checkByte(sent.data(), 59)));

    // 56 are refused before the device is touched, once per attempt.
    const int binds = sim.camera().binds;
    log.clear();
    QCOMPARE(UvcExtension::setUvcExtendData(0x07, payload, 56), -1);
    QCOMPARE(sim.camera().binds, binds);
    QCOMPARE(log.criticals(),
             (QStringList{"setUvcExtendData bufLen > 55", "setUvcExtendData bufLen > 55",
                          "setUvcExtendData bufLen > 55"}));
}

// Each row names a fault injected before query 0x82 and the exact critical lines in order; an
// empty list means success. Format errors log the reply's first four bytes in unpadded hex, so a
// length of 7 prints as 7 and 56 as 38, beside the command asked for.
void TstUvcChannel::failuresAreLoggedAndReleased_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("criticals");
    const QString bindFail = "BindFilter(&pIBase) != true";
    const QString ksFail = "pIKsUvcExtendCtrl->KsProperty error, ret: -2147467259";
    // 53 characters, a zero byte and the command give n = 55, the largest reply length accepted;
    // the TooLong row shows 56 is refused.
    QTest::newRow("reply n = 55 accepted") << "n55" << QStringList();
    QTest::newRow("reply n = 56")
        << "TooLong"
        << QStringList{"uvc extend format error",
                       "data[0]: aa data[1]: bb data[2]: 38 data[3]: 82 CtlPara: 82"};
    QTest::newRow("reply for another command")
        << "OtherCommand"
        << QStringList{"uvc extend format error",
                       "data[0]: aa data[1]: bb data[2]: 7 data[3]: c2 CtlPara: 82"};
    QTest::newRow("reply with bad header")
        << "BadHeader"
        << QStringList{"uvc extend format error",
                       "data[0]: ab data[1]: bb data[2]: 7 data[3]: 82 CtlPara: 82"};
    QTest::newRow("reply with bad check byte")
        << "BadCheck" << QStringList{"uvcExtFramecheck fail"};
    QTest::newRow("request fails") << "failExchange" << QStringList{ksFail};
    QTest::newRow("enumeration fails")
        << "enumeration" << QStringList{"CoCreateInstance error,hr: -2147467259", bindFail};
    QTest::newRow("no capture device")
        << "unplugged" << QStringList{"CreateClassEnumerator error,hr: 1", bindFail};
    QTest::newRow("bind fails") << "bind"
                                << QStringList{"pIMoniker->BindToObject error,hr: -7fffbffb",
                                               bindFail};
    // A missing extension node logs the node search twice before the init failure.
    QTest::newRow("no extension node")
        << "noNode"
        << QStringList{"findExtendNodeId fail", "findExtendNodeId fail",
                       "uvcExtendInit(&pIKs, pIBase) != 0"};
    const QString initFail = "uvcExtendInit(&pIKs, pIBase) != 0";
    QTest::newRow("no topology") << "NoTopology"
                                 << QStringList{"Unable to obtain IKsTopologyInfo,hr: -7fffbffe",
                                                initFail};
    QTest::newRow("node count fails")
        << "NodeCountFails"
        << QStringList{"pKsTopologyInfo->get_NumNodes fail", "findExtendNodeId fail", initFail};
    QTest::newRow("no nodes") << "NoNodes"
                              << QStringList{"dwNumNodes == 0", "findExtendNodeId fail", initFail};
    QTest::newRow("node instance fails")
        << "NodeCreateFails"
        << QStringList{"pKsTopologyInfo->CreateNodeInstance fail,hr: -7fffbffb", initFail};
    QTest::newRow("node without the control")
        << "NodeQueryFails" << QStringList{"unKnown->QueryInterface fail,hr: -7fffbffe", initFail};
}

void TstUvcChannel::failuresAreLoggedAndReleased()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, criticals);
    SimFixture sim;
    SimCamera &camera = sim.camera();
    camera.externalVersion = "V1.23"; // five bytes and a zero: n = 7
    // Names beginning with No or Node that were not handled above are TopologyFault keys; every
    // remaining name is a ReplyFault key.
    if (fault == "n55")
        camera.externalVersion = QString(53, 'v');
    else if (fault == "failExchange")
        camera.faults.failExchanges = 1;
    else if (fault == "enumeration")
        camera.faults.enumerationFails = true;
    else if (fault == "unplugged")
        camera.unplug();
    else if (fault == "bind")
        camera.faults.bindFails = true;
    else if (fault == "noNode")
        camera.faults.noExtensionNode = true;
    else if (fault.startsWith("No") || fault.startsWith("Node"))
        camera.faults.topology =
            SimCamera::TopologyFault(QMetaEnum::fromType<SimCamera::TopologyFault>().keyToValue(
                fault.toLatin1().constData()));
    else
        camera.faults.reply = SimCamera::ReplyFault(
            QMetaEnum::fromType<SimCamera::ReplyFault>().keyToValue(fault.toLatin1().constData()));

    LogCapture log;
    unsigned char buf[60] = {};
    // Only the n55 row logs nothing, and it returns its reply length 55; every failure must log
    // and return -1.
    const int result = UvcExtension::internalgetUvcExtendData(0x82, buf, 60);
    QCOMPARE(log.criticals(), criticals);
    QCOMPARE(result, criticals.isEmpty() ? 55 : -1);
    // Whichever step failed, the device and the node must both be closed again.
    QCOMPARE(camera.openDevices, 0);
    QCOMPARE(camera.openNodes, 0);
}

// A reply with n = 6 yields the five payload bytes ABCD and zero, then the reply's check byte at
// buf[5]: six bytes, matching the return value, with buf[6] untouched. With a one-byte buffer only
// A is copied and 1 is returned, so both the copy and the result are capped by bufLen.
void TstUvcChannel::copiesPayloadAndCheckByte()
{
    SimFixture sim;
    sim.camera().externalVersion = "ABCD"; // payload ABCD\0: n = 6
    unsigned char buf[60];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    QCOMPARE(UvcExtension::internalgetUvcExtendData(0x82, buf, 60), 6);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 5), QByteArray("ABCD\0", 5));
    const unsigned char reply[] = {0xAA, 0xBB, 6, 0x82, 'A', 'B', 'C', 'D', 0};
    // The check byte is recomputed over all nine reply bytes: AA BB, n, command and the five
    // payload bytes.
    QCOMPARE(int(buf[5]), int(uvcframe::checkByte(reply, 9)));
    QCOMPARE(int(buf[6]), 0xEE);

    std::fill(std::begin(buf), std::end(buf), 0xEE);
    QCOMPARE(UvcExtension::internalgetUvcExtendData(0x82, buf, 1), 1);
    QCOMPARE(buf[0], 'A');
    QCOMPARE(int(buf[1]), 0xEE);
}

// The vendor is read only from the lower-case vid_ field. Another product of the same vendor
// matches, an upper-case VID_ is not found and is logged, and a missing pid_ is logged even when
// the vendor is right. An empty currentVid matches only a path whose vendor field is 0.
void TstUvcChannel::pathMatching_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("vid");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("criticals");
    const QByteArray camera = "\\\\?\\usb#vid_2207&pid_0017&mi_00#7&2f6b#{65e8773d}\\global";
    QTest::newRow("camera") << camera << "2207" << 0 << QStringList();
    QTest::newRow("other product")
        << QByteArray("usb#vid_2207&pid_0099") << "2207" << 0 << QStringList();
    QTest::newRow("other vendor") << QByteArray("usb#vid_2208&pid_0017") << "2207" << -1
                                  << QStringList();
    QTest::newRow("upper-case VID") << QByteArray("usb#VID_2207&PID_0017") << "2207" << -1
                                    << QStringList{"dev_desc not find vid"};
    QTest::newRow("no pid_") << QByteArray("usb#vid_2207&mi_00") << "2207" << -1
                             << QStringList{"dev_desc not find pid"};
    QTest::newRow("empty currentVid") << camera << "" << -1 << QStringList();
    QTest::newRow("empty currentVid, vendor 0")
        << QByteArray("usb#vid_0&pid_1") << "" << 0 << QStringList();
}

void TstUvcChannel::pathMatching()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, vid);
    QFETCH(int, result);
    QFETCH(QStringList, criticals);
    // The matcher compares against this global; init restores it for the next test.
    currentVid = vid;
    LogCapture log;
    QCOMPARE(UvcExtension::getMatchMachineByPidVid(path.constData()), result);
    QCOMPARE(log.criticals(), criticals);
}

QTEST_GUILESS_MAIN(TstUvcChannel)
#include "tst_uvcchannel.moc"
