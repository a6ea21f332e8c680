/*
 * Routes Qt's log output into the one live capture. The constructor points a file-local pointer at
 * itself and installs a static handler that appends "<level> <text>" lines. The destructor puts
 * the previous handler back. A second capture made while one lives takes over, and destroying it
 * leaves no capture recording.
 */
#include "tests/support/logcapture.h"

namespace
{
LogCapture *active = nullptr;
}

LogCapture::LogCapture()
{
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

QStringList LogCapture::criticals() const
{
    QStringList texts;
    for (const QString &line : m_lines) {
        // "critical " is nine characters, so mid(9) keeps only the message.
        if (line.startsWith(QLatin1String("critical ")))
            texts << line.mid(9);
    }
    return texts;
}

QStringList LogCapture::texts() const
{
    QStringList texts;
    for (const QString &line : m_lines)
        texts << line.mid(line.indexOf(QLatin1Char(' ')) + 1);
    return texts;
}

int LogCapture::countStartingWith(const QString &prefix) const
{
    int n = 0;
    for (const QString &text : texts())
        n += text.startsWith(prefix) ? 1 : 0;
    return n;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Indexed by QtMsgType, whose values run debug, warning, critical, fatal, info from 0 to 4.
    static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
    if (active)
        active->m_lines << QLatin1String(levels[type]) + QLatin1Char(' ') + message;
}
