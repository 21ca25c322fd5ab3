// When storage that frames need (a frame's bins, a draw's processed
// vertices) is given back. It is kept from one frame to the next and grows
// when a frame needs more: a frame's draws are much alike from one frame to
// the next, and a large block made and freed every frame costs a fresh
// mapping, faulted in page by page, wherever the host's allocator hands
// large blocks back to the system. Storage goes back only after
// kFramesBeforeShrinking frames in a row that each needed less than a
// quarter of it (plus a slack that is never worth giving back). A frame
// ends at the device's Present; storage of a device that never presents is
// kept as long as the device.
#pragma once

#include <algorithm>
#include <cstddef>

namespace raster {

class StorageAge {
public:
    // About four seconds at thirty frames a second.
    static constexpr int kFramesBeforeShrinking = 120;

    // This frame needed `amount` of the storage (in the caller's unit).
    void Needed(size_t amount) { framePeak_ = std::max(framePeak_, amount); }

    // At a frame's end, with the storage's `capacity` and `slack` in the
    // same unit: true when the storage should go back now, after which the
    // count starts again.
    bool FrameEnded(size_t capacity, size_t slack) {
        const bool low = capacity > slack && (capacity - slack) / 4 > framePeak_;
        framePeak_ = 0;
        lowFrames_ = low ? lowFrames_ + 1 : 0;
        if (lowFrames_ < kFramesBeforeShrinking) return false;
        lowFrames_ = 0;
        return true;
    }

private:
    size_t framePeak_ = 0;
    int lowFrames_ = 0;
};

}  // namespace raster
