// Threads on POSIX threads. The handle is a kernel object that turns
// signalled when the routine returns; until then its exit code reads
// STILL_ACTIVE. Nothing ever joins a thread, as on the platform: each is
// made detached and its resources go when it ends. A joinable thread that
// ended stays in the sanitizers' thread records under its system id, and
// once the system hands that id to a new thread, their leak check takes
// the new thread for the ended one and never reads its stack.
#include <windows.h>
#include <process.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "KernelLock.h"
#include "KernelObjects.h"

namespace lumiva::win32 {
namespace {

using Routine = std::function<DWORD()>;

struct ThreadExit {
    DWORD code;
};

std::atomic<DWORD> g_nextThreadId{0x1004};

thread_local DWORD t_threadId = 0;
thread_local bool t_startedHere = false;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

// A running thread whose handle is closed goes on unobserved.
struct ThreadObject : detail::KernelObject {
    bool IsSignaled() const override { return finished; }

    DWORD id = 0;
    // Guarded by KernelLock().
    DWORD suspendCount = 0;
    bool finished = false;  // the handle is signalled
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
};

void Finish(ThreadObject& self, DWORD code) {
    {
        std::lock_guard lock(detail::KernelLock());
        if (self.finished) return;  // terminated from outside already
        self.finished = true;
        self.exitCode = code;
    }
    detail::NotifyKernelChange();
}

void RunThread(std::shared_ptr<ThreadObject> self, Routine routine) {
    t_threadId = self->id;
    t_startedHere = true;
    {
        std::unique_lock lock(detail::KernelLock());
        detail::KernelChanged().wait(lock, [&] { return self->suspendCount == 0 || self->finished; });
        if (self->finished) return;  // terminated before it ever ran
    }
    DWORD code;
    try {
        code = routine();
    } catch (const ThreadExit& exit) {
        code = exit.code;
    }
    Finish(*self, code);
}

struct ThreadStart {
    std::shared_ptr<ThreadObject> self;
    Routine routine;
};

void* ThreadEntry(void* parameter) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    RunThread(std::move(start->self), std::move(start->routine));
    return nullptr;
}

bool StartDetached(ThreadStart* start) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    const bool started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, ThreadEntry, start) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

HANDLE StartThread(Routine routine, DWORD flags, DWORD* threadId) {
    auto self = std::make_shared<ThreadObject>();
    self->id = NewThreadId();
    self->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    auto start = std::make_unique<ThreadStart>(ThreadStart{self, std::move(routine)});
    if (!StartDetached(start.get())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start.release();  // the thread's now
    if (threadId) *threadId = self->id;
    return detail::AddHandle(self);
}

}  // namespace
}  // namespace lumiva::win32

using lumiva::win32::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return lumiva::win32::StartThread([=] { return start(parameter); }, flags, threadId);
}

uintptr_t _beginthreadex(void*, unsigned, unsigned(__stdcall* start)(void*), void* argument, unsigned flags,
                         unsigned* threadId) {
    if (!start) return 0;
    DWORD id = 0;
    HANDLE handle = lumiva::win32::StartThread([=] { return DWORD(start(argument)); }, flags, &id);
    if (handle && threadId) *threadId = id;
    return reinterpret_cast<uintptr_t>(handle);
}

void ExitThread(DWORD exitCode) {
    // Unwinds to the routine's caller in RunThread. A thread this layer did
    // not start has no such caller to return to.
    if (!lumiva::win32::t_startedHere) {
        std::fprintf(stderr, "ExitThread(%u) on a thread not started by CreateThread\n", unsigned(exitCode));
        std::abort();
    }
    throw lumiva::win32::ThreadExit{exitCode};
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

DWORD ResumeThread(HANDLE thread) {
    DWORD previous;
    {
        std::lock_guard lock(lumiva::win32::detail::KernelLock());
        auto self = lumiva::win32::detail::ObjectAs<ThreadObject>(thread);
        if (!self) {
            SetLastError(ERROR_INVALID_HANDLE);
            return DWORD(-1);
        }
        previous = self->suspendCount;
        if (self->suspendCount > 0) --self->suspendCount;
    }
    lumiva::win32::detail::NotifyKernelChange();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    std::lock_guard lock(lumiva::win32::detail::KernelLock());
    auto self = lumiva::win32::detail::ObjectAs<ThreadObject>(thread);
    if (!self || !exitCode) {
        SetLastError(self ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = self->finished ? self->exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
    std::shared_ptr<ThreadObject> self;
    {
        std::lock_guard lock(lumiva::win32::detail::KernelLock());
        self = lumiva::win32::detail::ObjectAs<ThreadObject>(thread);
        if (!self) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    lumiva::win32::Finish(*self, exitCode);
    return TRUE;
}

DWORD GetCurrentThreadId() {
    if (!lumiva::win32::t_threadId) lumiva::win32::t_threadId = lumiva::win32::NewThreadId();
    return lumiva::win32::t_threadId;
}

// Priorities are recorded only: the host's scheduler is not ours to steer.
BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread == GetCurrentThread()) {
        lumiva::win32::t_priority = priority;
        return TRUE;
    }
    std::lock_guard lock(lumiva::win32::detail::KernelLock());
    auto self = lumiva::win32::detail::ObjectAs<ThreadObject>(thread);
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    self->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    if (thread == GetCurrentThread()) return lumiva::win32::t_priority;
    std::lock_guard lock(lumiva::win32::detail::KernelLock());
    auto self = lumiva::win32::detail::ObjectAs<ThreadObject>(thread);
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return self->priority;
}
