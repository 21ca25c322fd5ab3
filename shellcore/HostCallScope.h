// A host may give back any object from any callback the module makes. An
// object given back while a call of the module is under way on the same
// thread may be one that call still walks (a linked model, a parent, a
// child, the effect on a node, a model of a batch being drawn), so its
// release waits until the outermost such call returns. Calls that may reach
// the host open a scope; the releases asked for inside run when the last
// scope of the thread closes, each inside a scope of its own, so what their
// callbacks give back waits for them in turn.
#pragma once

#include <cstddef>

class KHostCallScope {
public:
    KHostCallScope();
    ~KHostCallScope();
    KHostCallScope(const KHostCallScope&) = delete;
    KHostCallScope& operator=(const KHostCallScope&) = delete;
};

// True while a scope is open on this thread: a release now must wait.
bool InHostCallScope();

// Runs release(handle) when the thread's outermost scope closes.
using DeferredRelease = void (*)(void* handle);
void DeferRelease(void* handle, DeferredRelease release);
// How many releases of the handle wait: a host giving an object back more
// often than it holds it is refused then, so no waiting release can reach
// a new object made at the same address after the first one ran.
size_t PendingReleases(const void* handle);
