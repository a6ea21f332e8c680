#include "app/apppaths.h"
#include "app/crashreporter.h"
#include "app/logfile.h"
#include "app/translation.h"
#include "app/uifont.h"
#include "app/webengineasroot.h"
#include "cli/climain.h"
#include "cli/commandline.h"
#include "ui/qwindowbase.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    crashreporter::install();
    QCoreApplication::setApplicationName(QStringLiteral("camkeeper"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CAMKEEPER_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::isCommand(arguments))
        return cli::main(argc, argv);

    logfile::install();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    allowWebEngineAsRoot();

    QApplication app(argc, argv);
    // The log and history go where AppPaths decides (beside the executable
    // when it can write there); the log file is named relative to this.
    QDir::setCurrent(AppPaths::dataFolder());
    crashreporter::setDumpFolder(AppPaths::dumpFolder());
    uifont::apply(app);

    QTranslator translator;
    translator.load(translationFileFor(QLocale()));
    app.installTranslator(&translator);

    QWindowBase window(nullptr);
    window.setWindowIcon(QIcon(QPixmap(QStringLiteral(":/images/logo_title.png"))));
    window.show();

    // The crash handler names its dump by the local time; it learns the
    // current offset once a minute (daylight saving, a changed time zone).
    QTimer zoneTimer;
    QObject::connect(&zoneTimer, &QTimer::timeout, &crashreporter::refreshLocalTime);
    zoneTimer.start(60 * 1000);

    return app.exec();
}
