/*
 * Swaps in a Qt message handler that appends the text of every message, whatever its type, to the
 * live instance and passes nothing on. The destructor restores the handler that was found at
 * construction. A single static pointer selects the instance that receives messages.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it exists, one string each.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList lines() const { return m_lines; }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->m_lines.append(message);
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};
