// How long a cache line takes to go from one processor to another, for
// each pair of processors. Where two share a cache it is a fraction of what
// it is between caches; on a virtual machine whose processors sit on
// several host caches, and move between host cores as the host sees fit,
// this is the only way to tell which pairs share one now.
#pragma once

#include <string>
#include <vector>

namespace peer3d {

struct HandOver {
    int a = -1, b = -1;
    double ns = 0;  // one way, the mean of many round trips
};

// Every pair of `processors`, fastest first; empty when the thread could not
// be moved to them.
std::vector<HandOver> HandOverTimes(const std::vector<int>& processors);

std::string Described(const std::vector<HandOver>& pairs);

}  // namespace peer3d
