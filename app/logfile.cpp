#include "app/logfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include <cstdio>

namespace logfile
{

namespace
{

QMutex &lock()
{
    static QMutex mutex; // created on first use, lives until the process ends
    return mutex;
}

// Set while this thread is inside the handler: a message raised by the
// handler's own file operations then goes to standard error instead.
thread_local bool insideHandler = false;

QString typeTag(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return QStringLiteral("[I]");
    case QtWarningMsg:
        return QStringLiteral("[W]");
    case QtCriticalMsg:
        return QStringLiteral("[C]");
    case QtFatalMsg:
        return QStringLiteral("[F]");
    case QtDebugMsg:
    default:
        return QStringLiteral("[D]");
    }
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString tag = typeTag(type);
    const QString origin = QStringLiteral("[%1-%2]")
                               .arg(QString::fromLocal8Bit(context.file ? context.file : ""))
                               .arg(context.line);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd hh:mm:ss.zzz"));
    const qint64 fixedLength = stamp.size() + tag.size() + origin.size() + 2;

    QString text = message;
    if (text.size() + fixedLength > kMaxLineChars)
        text.truncate(int(kMaxLineChars - fixedLength));

    const QString current = QString::fromLatin1(kCurrentName);
    const QString old = QString::fromLatin1(kOldName);
    const QFileInfo info(current);
    const qint64 existing = info.exists() ? info.size() : 0;
    if (existing + fixedLength + text.size() > kRotateBytes) {
        if (QFile::exists(old))
            QFile::remove(old);
        if (!QFile::rename(current, old)) {
            // The file may not grow past its cap: while it cannot be rotated,
            // lines go to standard error only.
            const QByteArray line = (stamp + tag + origin + text).toLocal8Bit();
            std::fprintf(stderr, "%s\n", line.constData());
            return;
        }
    }

    QFile file(current);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << stamp << tag << origin << text << "\r\n";
    stream.flush();
    file.close();
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (insideHandler) {
        const QByteArray local = message.toLocal8Bit();
        std::fprintf(stderr, "%s\n", local.constData());
        return;
    }
    QMutexLocker locker(&lock());
    insideHandler = true;
    writeLine(type, context, message);
    insideHandler = false;
}

void install()
{
    qInstallMessageHandler(messageHandler);
}

} // namespace logfile
