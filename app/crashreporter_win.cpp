// Crash reporter for Windows: an unhandled-exception filter that writes a
// minidump of the whole process and lets it end without the system's dialog.
#include "app/crashreporter.h"

// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <cwchar>

namespace crashreporter
{
namespace
{

LONG WINAPI writeMiniDump(EXCEPTION_POINTERS *exception)
{
    // "../dmp/" relative to the current directory; one level, its parent
    // must exist. A folder that cannot be made lets CreateFileW fail below.
    CreateDirectoryW(L"..\\dmp", nullptr);

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t path[64];
    swprintf(path, sizeof path / sizeof path[0], L"..\\dmp\\%04u_%02u_%02u_%02u_%02u_%02u.dmp",
             unsigned(now.wYear), unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour),
             unsigned(now.wMinute), unsigned(now.wSecond));

    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info;
        info.ThreadId = GetCurrentThreadId();
        info.ExceptionPointers = exception;
        info.ClientPointers = TRUE;
        const DWORD processId = GetCurrentProcessId();
        // Whatever the call manages to write stays in the file.
        MiniDumpWriteDump(GetCurrentProcess(), processId, file, MiniDumpNormal, &info, nullptr,
                          nullptr);
        CloseHandle(file);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void install()
{
    SetUnhandledExceptionFilter(&writeMiniDump);
}

void refreshLocalTime()
{
    // The filter asks the system for the local time at the crash.
}

} // namespace crashreporter
