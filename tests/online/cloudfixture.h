#pragma once

#include "cloudemulator.h"
#include "tests/support/logcapture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Shared test fixture: the cloud emulator on loopback with the test
// certificate and the environment pointing the client at it.
namespace cloudtest
{

// Bytes of a package that does not compress and has no short period.
inline QByteArray packageBytes(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

inline QString dataFile(const char *name)
{
    return QStringLiteral(CAMKEEPER_TEST_DATA "/") + QLatin1String(name);
}

struct CloudFixture {
    QTemporaryDir dir;
    CloudEmulator emulator;

    // Starts the emulator and points the client's environment at it.
    bool start(bool trustCa = true)
    {
        if (!dir.isValid() ||
            !emulator.start(dataFile("cloud-test-server.pem"), dataFile("cloud-test-server.key")))
            return false;
        qputenv("CAMKEEPER_CLOUD_URL", emulator.baseUrl().toUtf8());
        if (trustCa)
            qputenv("CAMKEEPER_CA_FILE", dataFile("cloud-test-ca.pem").toUtf8());
        else
            qunsetenv("CAMKEEPER_CA_FILE");
        return true;
    }
    // Offers a package of the given size, served under the given name.
    void offer(int packageSize, const QString &name = QStringLiteral("pkg.zip"))
    {
        emulator.config().offeredUrl = emulator.packageUrl(name);
        emulator.config().packageData = packageBytes(packageSize);
    }
    QString bag() const { return dir.path() + QStringLiteral("/UpgradeBag"); }
    int countRequests(const QByteArray &method) const
    {
        int n = 0;
        for (const CloudEmulator::Request &request : emulator.requests())
            n += request.method == method ? 1 : 0;
        return n;
    }
};

} // namespace cloudtest
