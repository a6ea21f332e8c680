// Crashes on purpose after installing the crash reporter.
// Usage: crash_child <working directory> segv|abort|fpe
#include "app/crashreporter.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3 || ::chdir(argv[1]) != 0)
        return 2;
    crashreporter::install();
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    if (std::strcmp(argv[2], "fpe") == 0)
        ::raise(SIGFPE);
    volatile int *null = nullptr;
    *null = 42;
    return 0;
}
