/*
 * Checks the byte images built by extensionRequest and powerLineRequest against hand-written hex
 * rows, and checks how powerLineValue reads a reply's value. Each row of requests_data pairs built
 * bytes with expected bytes, and requests compares the two as hex text. On Windows a further test
 * fills the system's KSP_NODE and KSPROPERTY_VIDEOPROCAMP_S structures field by field. It then
 * requires the same size and the same bytes, which ties the hand-written layout to the real
 * headers.
 */
#include "platform/windows/ksrequests.h"

#include <QtTest>

#ifdef Q_OS_WIN
#include "platform/windows/kscontrol.h"
#include <cstring>
#endif

using namespace platform::windows;

// The kernel-streaming requests byte for byte, as the driver receives them.
class TestKsRequests : public QObject
{
    Q_OBJECT

    template <std::size_t N> static QByteArray bytes(const std::array<std::uint8_t, N> &a)
    {
        // Copies the array's N bytes into a QByteArray so a row can be compared with hex text and
        // sliced with mid.
        return QByteArray(reinterpret_cast<const char *>(a.data()), int(N));
    }

private slots:
    void requests_data()
    {
        // Property set {41769EA2-04DE-E347-8B2B-F4341AFF003B} and
        // {C6E13360-30AC-11D0-A18C-00A0C9118956} in memory order.
        const QByteArray extensionSet = QByteArray::fromHex("a29e7641de0447e38b2bf4341aff003b");
        // The first three GUID fields are stored little-endian, so {C6E13360-30AC-11D0-...} starts
        // 60 33 e1 c6 ac 30 d0 11, while the last eight bytes keep their written order.
        const QByteArray procAmpSet = QByteArray::fromHex("6033e1c6ac30d011a18c00a0c9118956");
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        // After the 16-byte set come little-endian 32-bit words: Id 4, flags 0x10000002 (set plus
        // topology, as the Windows test fills them), node 3, and a zero word.
        QTest::newRow("extension write, node 3") << bytes(extensionRequest(true, 3))
                                                 << extensionSet + QByteArray::fromHex("04000000"
                                                                                       "02000010"
                                                                                       "03000000"
                                                                                       "00000000");
        // Differs from the write row only in the flags word, 0x10000001.
        QTest::newRow("extension read, node 3") << bytes(extensionRequest(false, 3))
                                                << extensionSet + QByteArray::fromHex("04000000"
                                                                                      "01000010"
                                                                                      "03000000"
                                                                                      "00000000");
        // Id 0x0d and flags 1 come first, then Value 3, Flags 2 and Capabilities 2. A read carries
        // 3 whatever value is passed (here 4), matching Value = 3 in the structure test.
        QTest::newRow("power line read carries 3") << bytes(powerLineRequest(false, 4))
                                                   << procAmpSet + QByteArray::fromHex("0d000000"
                                                                                       "01000000"
                                                                                       "03000000"
                                                                                       "02000000"
                                                                                       "02000000"
                                                                                       "00000000");
        // A write puts flags 2 and the given value, here 2, into the Value word.
        QTest::newRow("power line write 2") << bytes(powerLineRequest(true, 2))
                                            << procAmpSet + QByteArray::fromHex("0d000000"
                                                                                "02000000"
                                                                                "02000000"
                                                                                "02000000"
                                                                                "02000000"
                                                                                "00000000");
        // Bytes 24..27 hold the Value word (16 bytes of set, 4 of Id, 4 of flags), so -1 must
        // appear there as ffffffff.
        QTest::newRow("power line write -1 is signed")
            << bytes(powerLineRequest(true, -1)).mid(24, 4) << QByteArray::fromHex("ffffffff");
    }

    void requests()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Comparing hex strings makes a failure print the differing bytes in readable form instead
        // of raw binary.
        QCOMPARE(actual.toHex(), expected.toHex());
    }

    void powerLineValueIsReadBack()
    {
        PowerLineRequest reply = powerLineRequest(false, 0);
        // Read little-endian as a signed 32-bit word, 0xfffffffe is -2, so powerLineValue must not
        // treat the word as unsigned.
        reply[24] = 0xfe; // -2 as the device wrote it
        reply[25] = reply[26] = reply[27] = 0xff;
        QCOMPARE(powerLineValue(reply), -2);
        // A write request read straight back yields the value it was built with.
        QCOMPARE(powerLineValue(powerLineRequest(true, 4)), 4);
    }

#ifdef Q_OS_WIN
    // The same bytes as the system's own structures filled field by field.
    void matchesTheSystemStructures()
    {
        KSP_NODE node{};
        node.Property.Set = QUuid("{41769EA2-04DE-E347-8B2B-F4341AFF003B}");
        node.Property.Id = 4;
        node.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
        node.NodeId = 3;
        const NodeRequest ours = extensionRequest(true, 3);
        // Equal sizes are checked first so the memcmp below covers both objects completely.
        QCOMPARE(sizeof node, ours.size());
        QVERIFY(std::memcmp(&node, ours.data(), sizeof node) == 0);

        KSPROPERTY_VIDEOPROCAMP_S procAmp{};
        procAmp.Property.Set = QUuid("{C6E13360-30AC-11D0-A18C-00A0C9118956}");
        procAmp.Property.Id = KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY;
        procAmp.Property.Flags = KSPROPERTY_TYPE_GET;
        // Value 3 mirrors what a read request carries regardless of its argument.
        procAmp.Value = 3;
        procAmp.Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
        procAmp.Capabilities = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
        const PowerLineRequest read = powerLineRequest(false, 0);
        QCOMPARE(sizeof procAmp, read.size());
        QVERIFY(std::memcmp(&procAmp, read.data(), sizeof procAmp) == 0);
    }
#endif
};

QTEST_APPLESS_MAIN(TestKsRequests)
#include "tst_ksrequests.moc"
