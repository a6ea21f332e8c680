// Crashes on purpose after installing the crash reporter.
// Usage: crash_child <working directory> segv|abort|fpe|zone [dump folder]
// "zone" moves to UTC+5 after installing, refreshes the stored offset and
// then crashes by SIGSEGV.
#include "app/crashreporter.h"

#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
    if (argc < 3 || chdir(argv[1]) != 0)
        return 2;
    crashreporter::install();
    if (argc > 3)
        crashreporter::setDumpFolder(QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    if (std::strcmp(argv[2], "fpe") == 0)
        ::raise(SIGFPE);
    if (std::strcmp(argv[2], "zone") == 0) {
#ifdef _WIN32
        _putenv_s("TZ", "XYZ-5");
#else
        ::setenv("TZ", "XYZ-5", 1);
#endif
        crashreporter::refreshLocalTime();
    }
    volatile int *null = nullptr;
    *null = 42;
    return 0;
}
