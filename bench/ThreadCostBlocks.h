// What the thread-cost rows share: where the process may run, moving its
// threads, and a block of timed frames on every thread that draws them.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrameBlocks.h"
#include "Peer3DOurSide.h"

namespace peer3d {

inline std::vector<int> ProcessorsIn(const cpu_set_t& set) {
    std::vector<int> out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) out.push_back(cpu);
    return out;
}

inline cpu_set_t SetOf(const std::vector<int>& processors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : processors) CPU_SET(cpu, &set);
    return set;
}

// Every thread of the process, the raster workers included: workers made
// later inherit the drawing thread's set.
inline bool MoveEveryThread(const cpu_set_t& set) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool moved = true;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const pid_t tid = pid_t(std::strtol(entry->d_name, nullptr, 10));
        if (sched_setaffinity(tid, sizeof set, &set) != 0) moved = false;
    }
    closedir(tasks);
    return moved;
}

// Opens our side and checks it draws on `threads` raster threads, and finds
// the processors the process may run on (at least `least`): an empty
// string, or why the row cannot run.
inline std::string StartThreadCost(OurSide& ours, int threads, size_t least, cpu_set_t& allowed,
                                   std::vector<int>& processors) {
    if (!ours.Open()) return "our device refused the scene";
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "no processor set";
    processors = ProcessorsIn(allowed);
    if (processors.size() < least) return "needs " + std::to_string(least) + " processors or more";
    std::string wrong = SetOurThreads(threads);
    ours.Draw();
    return wrong.empty() ? CheckOurWorkers(threads) : wrong;
}

// A block's counted frames: our drawing thread and every raster worker.
inline SideTimes Block(OurSide& ours) {
    return Sum(CountedFrames([&](int frames) { return OurFrames([&] { ours.Draw(); }, frames); }, kFramesPerBlock));
}

}  // namespace peer3d
