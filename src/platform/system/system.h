// Threads, processes, the program's path, run-time modules, the cursor and the beep.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/cursor.h" // the wait cursor and the beep, drawn and counted by the screen

namespace plat {

struct Thread;
constexpr int32_t THREAD_PRIORITY_BELOW_NORMAL = 4; // the device's scale: 0 highest, 7 idle; 3 normal
Thread* StartThread(void (*entry)(void*), void* argument);
// Waits until the thread's entry has returned, at most timeoutMs: true once it has.
bool WaitForThread(Thread* thread, uint32_t timeoutMs);
bool SetThreadPriorityLevel(Thread* thread, int32_t priority);
void SleepMs(uint32_t ms);
uint32_t TickCountMs(); // milliseconds since start, wraps

// The program file's full path, with backslashes as the device writes them ("\\usr\\bin\\corvale"
// for /usr/bin/corvale); and the matching POSIX form for opening files.
std::u16string ProgramFilePath();
// Tests: when not empty, ProgramFilePath returns this device path instead, so that a test can
// give the program a directory of its own (nothing beside the shared test binary is touched).
void SetProgramFilePathForTest(const std::u16string& devicePath);
std::string ToPosixPath(const std::u16string& devicePath);
std::u16string ToDevicePath(const std::string& posixPath);

// Run-time modules by name: "Imgdecmp.dll" is the image decoder; "cellcore.dll" is absent
// unless a test registers one. Procedures are looked up by name.
struct Module;
Module* LoadModule(const std::u16string& name);
void* GetModuleProc(Module* module, const char* procName);
void FreeModule(Module* module);
void RegisterFakeModule(const std::u16string& name, const char* procName, void* proc);

// Processes: only "PegHelp.exe" with a help file name exists; it opens the program directory's
// help file with the desktop's document opener (xdg-open), never through a shell.
bool StartProcess(const std::u16string& program, const std::u16string& commandLine);

} // namespace plat
