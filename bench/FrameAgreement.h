// How far two renderers' frames of the peer scene agree, checked before a
// peer benchmark times them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peer3d {

// The share of pixels both cover or both leave clear; the mean difference
// of a channel (0-255) where both cover; each frame's covered share; and
// the pixels (of the whole frame) where some channel differs by more than
// kChannelTolerance.
struct Agreement {
    double coverage = 0, colour = 0, ours = 0, peer = 0;
    int64_t differing = 0;
};

constexpr int kChannelTolerance = 8;

Agreement Compare(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& peer);

// Frames whose coverage agrees less than this, or whose channels differ
// more on average where both cover, are not the same scene. (Renderers
// light a little differently, near silhouettes most.)
constexpr double kSameCoverage = 0.97, kSameChannels = 24.0;
inline bool SameScene(const Agreement& a) { return a.coverage >= kSameCoverage && a.colour <= kSameChannels; }

// "coverage 0.99, channel difference 3.1, 1234 pixels (0.26%) differ by more than 8"
std::string Describe(const Agreement& a);

// With LUMIVA_PEER3D_FRAMES set to a folder, the frame is written there as
// a PNG file to look at.
void SaveFrame(const std::vector<uint32_t>& pixels, const char* name);

}  // namespace peer3d
