// camkeeper-cloud: runs the cloud emulator on loopback until interrupted.
#include "cloudemulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("HTTPS emulator of the camkeeper cloud service on 127.0.0.1"));
    parser.addHelpOption();
    // The port is read with toUShort below, so text that is not a number from 0 to 65535 becomes
    // 0, which the option text describes as any free port.
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("Server certificate (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption package(QStringLiteral("package"),
                                     QStringLiteral("Firmware package offered for download."),
                                     QStringLiteral("file"));
    const QCommandLineOption version(QStringLiteral("offer-version"),
                                     QStringLiteral("Version offered with the package."),
                                     QStringLiteral("version"), QStringLiteral("2.0.0"));
    const QCommandLineOption chunked(QStringLiteral("chunked"),
                                     QStringLiteral("Send the package without a length."));
    const QCommandLineOption md5(QStringLiteral("md5"),
                                 QStringLiteral("Include the package's md5 in the version reply."));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Download rate limit in KiB/s (0: none)."),
                                  QStringLiteral("kib"), QStringLiteral("0"));
    parser.addOptions({port, cert, key, package, version, chunked, md5, rate});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Both files are needed by start. Missing either one is a usage error and exits with 2, while
    // a server that fails to start exits with 1.
    if (!parser.isSet(cert) || !parser.isSet(key)) {
        err << "--cert and --key are required\n";
        return 2;
    }
    CloudEmulator emulator;
    // This is a reference, so each assignment below changes the emulator's own m_config rather
    // than a copy.
    CloudEmulator::Config &config = emulator.config();
    config.offeredVersion = parser.value(version);
    config.chunked = parser.isSet(chunked);
    config.sendMd5 = parser.isSet(md5);
    // KiB/s becomes bytes per second: --rate 64 gives 65536. A value that does not parse gives 0,
    // which Config documents as no limit.
    config.bytesPerSecond = parser.value(rate).toLongLong() * 1024;
    // The server starts before the package is set up, so baseUrl and packageUrl below are called
    // while it listens, which matters when port 0 lets the system pick the port.
    if (!emulator.start(parser.value(cert), parser.value(key), parser.value(port).toUShort())) {
        err << "cannot start: " << emulator.errorString() << '\n';
        return 1;
    }
    if (parser.isSet(package)) {
        const QString file = parser.value(package);
        if (!QFile::exists(file)) {
            err << "no such package: " << file << '\n';
            return 2;
        }
        // The file replaces packageData, and a non-empty offeredUrl makes the version reply offer
        // it; for /tmp/fw/camera_fw_1.3.0.zip the URL ends in camera_fw_1.3.0.zip.
        config.packageFile = file;
        config.offeredUrl = emulator.packageUrl(QFileInfo(file).fileName());
    }
    out << "cloud emulator at " << emulator.baseUrl() << '\n';
    if (!config.offeredUrl.isEmpty())
        out << "offering " << config.offeredVersion << " at " << config.offeredUrl << '\n';
    // The stream is flushed here because the event loop below blocks, and the buffered lines would
    // otherwise not appear.
    out.flush();
    return app.exec();
}
