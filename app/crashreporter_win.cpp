// Crash reporter for Windows: an unhandled-exception filter that writes a
// minidump of the whole process and lets it end without the system's dialog.
#include "app/crashreporter.h"

// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <QDir>

#include <cwchar>
#include <string>

namespace crashreporter
{
namespace
{

// Folder of the dumps, without a trailing separator.
wchar_t gDumpFolder[MAX_PATH] = L"..\\dmp";

LONG WINAPI writeMiniDump(EXCEPTION_POINTERS *exception)
{
    // One level, its parent must exist. A folder that cannot be made lets
    // CreateFileW fail below.
    CreateDirectoryW(gDumpFolder, nullptr);

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t path[MAX_PATH + 32];
    swprintf(path, sizeof path / sizeof path[0], L"%ls\\%04u_%02u_%02u_%02u_%02u_%02u.dmp",
             gDumpFolder, unsigned(now.wYear), unsigned(now.wMonth), unsigned(now.wDay),
             unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));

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

void setDumpFolder(const QString &folder)
{
    const std::wstring wide = QDir::toNativeSeparators(folder).toStdWString();
    if (wide.empty() || wide.size() >= MAX_PATH)
        return; // keeps the previous folder rather than a cut path
    std::wmemcpy(gDumpFolder, wide.c_str(), wide.size() + 1);
}

void refreshLocalTime()
{
    // The filter asks the system for the local time at the crash.
}

} // namespace crashreporter
