// Crash reporter for POSIX systems: a handler for the fatal signals that
// writes a plain-text report with the signal, fault address, thread, a
// backtrace and the memory map. Once a signal has arrived only
// async-signal-safe calls are made.

#include "app/crashreporter.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crashreporter
{

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;

// Local-time offset, taken at installation and refreshed by
// refreshLocalTime(): localtime() is not async-signal-safe, so the handler
// converts the UTC time itself.
std::atomic<long> gUtcOffsetSeconds{0};
static_assert(std::atomic<long>::is_always_lock_free, "read by the signal handler");

// Folder of the dumps, without a trailing slash.
char gDumpFolder[1024] = "../dmp";

alignas(16) char gAltStack[64 * 1024];

// Fixed-size text buffer filled without allocation.
struct Text {
    char data[1280];
    size_t size = 0;

    void add(const char *s)
    {
        while (*s && size < sizeof(data) - 1)
            data[size++] = *s++;
        data[size] = '\0';
    }
    void addNumber(unsigned long long value, unsigned base = 10, int minDigits = 1)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < 32);
        while (n < minDigits && n < 32)
            digits[n++] = '0';
        while (n > 0 && size < sizeof(data) - 1)
            data[size++] = digits[--n];
        data[size] = '\0';
    }
};

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const Text &text)
{
    writeAll(fd, text.data, text.size);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(long long z, int &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yy + (m <= 2));
}

// "<dump folder>/yyyy_MM_dd_hh_mm_ss.dmp" for the current local time.
Text dumpPath()
{
    const long long local =
        (long long)::time(nullptr) + gUtcOffsetSeconds.load(std::memory_order_relaxed);
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    Text path;
    path.add(gDumpFolder);
    path.add("/");
    path.addNumber((unsigned long long)year, 10, 4);
    path.add("_");
    path.addNumber(month, 10, 2);
    path.add("_");
    path.addNumber(day, 10, 2);
    path.add("_");
    path.addNumber((unsigned long long)(secs / 3600), 10, 2);
    path.add("_");
    path.addNumber((unsigned long long)(secs / 60 % 60), 10, 2);
    path.add("_");
    path.addNumber((unsigned long long)(secs % 60), 10, 2);
    path.add(".dmp");
    return path;
}

void copyFile(int out, const char *name)
{
    const int in = ::open(name, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0)
        writeAll(out, buffer, size_t(n));
    ::close(in);
}

void writeReport(int sig, siginfo_t *info)
{
    ::mkdir(gDumpFolder, 0755); // one level; its parent must exist
    const Text path = dumpPath();
    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    Text line;
    line.add("signal: ");
    line.addNumber(unsigned(sig));
    line.add(" (");
    line.add(signalName(sig));
    line.add(")\ncode: ");
    line.addNumber(unsigned(info ? info->si_code : 0));
    line.add("\nfault address: 0x");
    line.addNumber(info ? (unsigned long long)(uintptr_t)info->si_addr : 0, 16);
    line.add("\nprocess: ");
    line.addNumber((unsigned long long)::getpid());
    line.add("\nthread: ");
    line.addNumber((unsigned long long)::syscall(SYS_gettid));
    line.add("\n\nbacktrace:\n");
    writeText(fd, line);

    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);

    static const char mapsTitle[] = "\nmemory map:\n";
    writeAll(fd, mapsTitle, sizeof mapsTitle - 1);
    copyFile(fd, "/proc/self/maps");
    ::close(fd);
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    writeReport(sig, info);
    // End the process as the signal would have: default action, raised again.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void setDumpFolder(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof gDumpFolder)
        return; // keeps the previous folder rather than a cut path
    std::memcpy(gDumpFolder, encoded.constData(), size_t(encoded.size()) + 1);
}

void refreshLocalTime()
{
    ::tzset();
    const time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local))
        gUtcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
}

void install()
{
    refreshLocalTime();

    // The first backtrace() loads the unwinder; do it now, not in the handler.
    void *frame[1];
    ::backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

} // namespace crashreporter
