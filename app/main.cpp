#include "app/crashreporter.h"
#include "app/logfile.h"
#include "app/translation.h"
#include "app/uifont.h"
#include "app/webengineasroot.h"
#include "ui/qwindowbase.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    crashreporter::install();
    logfile::install();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    allowWebEngineAsRoot();

    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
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
