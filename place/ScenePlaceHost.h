// The module's pointer to the host's IScenePlaceHost. The host sets it on
// its own thread; the region loader thread and the shell read it. Every
// caller skips its host call while it is null.
//
// The loader thread calls the host through a KLoaderHostCall. SetHost
// returns only once no such call to a host it replaced is still running,
// so the host may free the old one as soon as SetHost returns.
#pragma once

#include <cstdint>
#include <functional>

#include "lumiva/IScenePlaceHost.h"

IScenePlaceHost* ScenePlaceHost();
// Waits for the loader's calls to the host it replaces, unless the caller
// is inside such a call itself (it would wait for itself).
void SetScenePlaceHost(IScenePlaceHost* host);

// Holds the host the loader calls for the duration of its calls.
class KLoaderHostCall {
public:
    KLoaderHostCall();
    ~KLoaderHostCall();
    KLoaderHostCall(const KLoaderHostCall&) = delete;
    KLoaderHostCall& operator=(const KLoaderHostCall&) = delete;

    // The host at the start of the call, or null.
    IScenePlaceHost* Host() const { return m_host; }

private:
    IScenePlaceHost* m_host;
    uint64_t m_generation;
};

// Test control: runs on the setting thread when SetScenePlaceHost starts
// to wait for a loader call to the old host (no lock held).
void SetHostSwapWaitHook(std::function<void()> hook);
