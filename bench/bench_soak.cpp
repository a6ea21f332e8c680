// The long fault soak: upgrades through the page against the simulated camera
// with a random fault each. Prints how many ran and how many invariants
// broke; each broken one is listed on stderr with its run and fault.
#include "tests/soak/upgradesoak.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = false;
    int upgrades = qEnvironmentVariableIntValue("CAMKEEPER_SOAK_UPGRADES", &ok);
    if (!ok || upgrades <= 0)
        upgrades = 500;
    quint32 seed = quint32(qEnvironmentVariableIntValue("CAMKEEPER_SOAK_SEED", &ok));
    if (!ok)
        seed = quint32(QDateTime::currentMSecsSinceEpoch());

    std::fprintf(stderr, "soak: %d upgrades, seed %u\n", upgrades, seed);
    QTemporaryDir dir;
    const UpgradeSoak::Result result = UpgradeSoak(dir.path()).run(upgrades, seed);
    for (const QString &problem : result.problems)
        std::fprintf(stderr, "soak: %s\n", qPrintable(problem));
    std::printf("soak_upgrades: %d upgrades\n", result.upgrades);
    std::printf("soak_violations: %d violations\n", result.violations);
    return 0;
}
