// Extension units read from USB descriptors: the emulated camera's captured
// descriptors and malformed ones.
#include "platform/linux/uvcdescriptors.h"
#include "tests/platform/linuxfixture.h"

#include <QTest>

using namespace platform::linuxos;

namespace
{

// The identifier the captured camera's unit carries. The scanner's QUuid must equal this, while
// guidBytes keeps the raw order below, where the first three fields appear byte-swapped (41769ea2
// is stored as a29e7641).
const QUuid cameraGuid(0x41769EA2, 0x04DE, 0xE347, 0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B);
const QByteArray cameraGuidBytes = QByteArray::fromHex("a29e7641de0447e38b2bf4341aff003b");

// Builds a 9-byte USB interface descriptor: length 9, type 4, the interface number, alternate
// setting 0, one endpoint, class, subclass, protocol 0 and string index 0. The layouts rows use
// the class and subclass to put the descriptors that follow inside or outside a video-control
// interface.
QByteArray interfaceDescriptor(int number, int cls, int subclass)
{
    return QByteArray::fromHex("0904") + char(number) + QByteArray::fromHex("0001") + char(cls) +
           char(subclass) + QByteArray::fromHex("0000");
}

// An extension unit descriptor with `pins` sources and one control byte.
QByteArray extensionUnit(int unitId, const QByteArray &guid, int pins = 1)
{
    QByteArray d;
    // The length is 22 fixed bytes up to and including bNrInPins, plus one source ID per pin and
    // three trailing bytes. One pin gives 26 and three pins give 28.
    d += char(22 + pins + 1 + 1 + 1);
    d += QByteArray::fromHex("2406");
    d += char(unitId);
    d += guid;
    d += char(1);    // bNumControls
    d += char(pins); // bNrInPins
    // Source IDs 2, 3, 4 and so on are arbitrary; only how many there are changes the length.
    for (int p = 0; p < pins; ++p)
        d += char(2 + p);
    d += QByteArray::fromHex("010800"); // bControlSize, bmControls, iExtension
    return d;
}

const QByteArray videoControl = interfaceDescriptor(0, 0x0E, 0x01);

} // namespace

class TstUvcDescriptors : public QObject
{
    Q_OBJECT
private slots:
    void capturedCamera()
    {
        // The fixture's captured descriptors must scan with no problem text and hold exactly one
        // extension unit: unit 4 on interface 0, with one control.
        const DescriptorScan scan = scanExtensionUnits(cameraDescriptors());
        QVERIFY2(scan.problem.isEmpty(), qPrintable(scan.problem));
        QCOMPARE(scan.units.size(), 1);
        const ExtensionUnit &unit = scan.units.first();
        QCOMPARE(unit.unitId, 4);
        QCOMPARE(unit.interfaceNumber, 0);
        QCOMPARE(unit.guidBytes, cameraGuidBytes);
        QCOMPARE(unit.guid, cameraGuid);
        QCOMPARE(unit.controlCount, 1);
    }

    void layouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<int>>("unitIds");
        QTest::addColumn<bool>("problem");
        const QByteArray other = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QTest::newRow("two units, several sources")
            << videoControl + extensionUnit(5, other, 3) + extensionUnit(6, cameraGuidBytes)
            << QVector<int>{5, 6} << false;
        QTest::newRow("unit outside a video-control interface")
            << interfaceDescriptor(1, 0x0E, 0x02) + extensionUnit(5, cameraGuidBytes)
            << QVector<int>{} << false;
        QTest::newRow("audio interface's subtype 6 is no extension unit")
            << interfaceDescriptor(2, 0x01, 0x01) + extensionUnit(5, cameraGuidBytes)
            << QVector<int>{} << false;
        QTest::newRow("no extension unit")
            << videoControl + QByteArray::fromHex("0d2401100100").append(7, '\0') << QVector<int>{}
            << false;
        // A zero bLength could never move the walk forward, so the scanner must stop and report
        // it. The unit after it is never reached.
        QTest::newRow("zero length stops the walk")
            << videoControl + QByteArray::fromHex("0024") + extensionUnit(5, cameraGuidBytes)
            << QVector<int>{} << true;
        // Twenty bytes are kept of a 26-byte unit whose length byte still says 26, so the unit
        // runs past the end. This is reported and nothing is kept.
        QTest::newRow("length past the end")
            << videoControl + extensionUnit(5, cameraGuidBytes).left(20) << QVector<int>{} << true;
        // A lone byte after a complete unit is too short to be a descriptor header. Unit 5 is
        // still returned alongside the problem.
        QTest::newRow("one trailing byte")
            << videoControl + extensionUnit(5, cameraGuidBytes) + QByteArray(1, '\x09')
            << QVector<int>{5} << true;
        // Keeping 21 bytes ends the unit right after bNumControls, before bNrInPins. Setting
        // bLength to 21 keeps the walk in step, so the following unit 8 is still found.
        QByteArray shortUnit = extensionUnit(7, cameraGuidBytes).left(21);
        shortUnit[0] = char(21);
        QTest::newRow("unit cut before its sources, next one kept")
            << videoControl + shortUnit + extensionUnit(8, cameraGuidBytes) << QVector<int>{8}
            << true;
        QByteArray manyPins = extensionUnit(9, cameraGuidBytes);
        // Index 21 is bNrInPins, because length, type, subtype, unit ID, the 16 GUID bytes and
        // bNumControls come first.
        manyPins[21] = char(200); // more sources than the descriptor holds
        QTest::newRow("source count beyond the unit")
            << videoControl + manyPins << QVector<int>{} << true;
        // Empty input yields no units and no problem.
        QTest::newRow("empty") << QByteArray() << QVector<int>{} << false;
    }

    void layouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<int>, unitIds);
        QFETCH(bool, problem);
        const DescriptorScan scan = scanExtensionUnits(bytes);
        QVector<int> found;
        for (const ExtensionUnit &unit : scan.units)
            found.append(unit.unitId);
        QCOMPARE(found, unitIds);
        // Only whether problem text exists is checked, not its wording. Units found before a
        // problem are still compared.
        QCOMPARE(!scan.problem.isEmpty(), problem);
    }
};

QTEST_GUILESS_MAIN(TstUvcDescriptors)
#include "tst_uvcdescriptors.moc"
