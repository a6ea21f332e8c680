#pragma once

#include <QStringList>
#include <QtGlobal>

// Records every log message while it lives, as "<level> <text>" with level
// one of debug, info, warning, critical, fatal.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    // The messages without their level.
    QStringList texts() const;
    // Messages (without level) that begin with `prefix`.
    int countStartingWith(const QString &prefix) const;
    // Lines at the critical level, text only.
    QStringList criticals() const;
    int count(const QString &line) const { return m_lines.count(line); }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_lines;
    QtMessageHandler m_previous;
};
