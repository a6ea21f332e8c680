#pragma once

#include "cloudemulator.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Shared test fixture: the cloud emulator on loopback with the test
// certificate, the environment pointing the client at it, and a capture of
// every log message.
namespace cloudtest
{

inline QString dataFile(const char *name)
{
    return QStringLiteral(CAMKEEPER_TEST_DATA "/") + QLatin1String(name);
}

class LogCapture
{
public:
    LogCapture() { s_current = this, m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const { return m_lines; }
    bool contains(const QString &text) const { return m_lines.contains(text); }
    int countStartingWith(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current) {
            s_current->m_lines.append(text);
            if (type == QtCriticalMsg || type == QtWarningMsg)
                s_current->m_previous(type, context, text);
        }
    }
    inline static LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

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
