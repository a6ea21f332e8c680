// Writes sample firmware packages for trying the upgrade against the
// simulated camera: two good ones (the second newer) and one without a
// "Version" entry.
//   make_sample_packages <folder>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>

namespace
{

// Creates the zip at path with a Version entry holding version and an update.img of random bytes.
// Returns false when the zip cannot be created, an entry cannot be opened or written in full, or
// closing reports an error.
bool writePackage(const QString &path, const QByteArray &version)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // Some incompressible bulk, so that copying takes a visible moment.
    QVector<quint32> words(2 * 1024 * 1024);
    // The generator is seeded with the path's length, so a given path yields the same image on
    // each run; 2 * 1024 * 1024 words of 4 bytes make 8 MiB.
    QRandomGenerator(path.size()).fillRange(words.data(), words.size());
    const QByteArray image(reinterpret_cast<const char *>(words.constData()), words.size() * 4);
    const QList<QPair<QString, QByteArray>> entries = {{QStringLiteral("Version"), version},
                                                       {QStringLiteral("update.img"), image}};
    for (const auto &entry : entries) {
        // Only a null array is skipped, not an empty one, so QByteArray() leaves the package
        // without its Version entry.
        if (entry.second.isNull())
            continue;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)) ||
            file.write(entry.second) != entry.second.size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_packages <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    // Each version text is two CRLF-ended lines, and the null QByteArray marks the package written
    // without a Version entry.
    const QList<QPair<QString, QByteArray>> packages = {
        {QStringLiteral("camera_fw_1.2.8.zip"),
         "SystemVersion:1.0.3\r\nSoftwareVersion:1.2.8.250301\r\n"},
        {QStringLiteral("camera_fw_1.3.0.zip"),
         "SystemVersion:1.0.4\r\nSoftwareVersion:1.3.0.250601\r\n"},
        {QStringLiteral("bad_package_no_version.zip"), QByteArray()},
    };
    // The first failure stops the run, and packages already written stay in the folder.
    for (const auto &package : packages) {
        const QString path = folder.filePath(package.first);
        if (!writePackage(path, package.second)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("sample packages in %s\n",
                qPrintable(QDir::toNativeSeparators(folder.absolutePath())));
    return 0;
}
