// Mesa's llvmpipe drawing the peer scene in its own process
// (lumiva-peer-llvmpipe), started with LP_NUM_THREADS set: llvmpipe reads
// it once a process, and the process's processor time and page faults are
// then all llvmpipe's, none of them ours. The process keeps its heap from
// frame to frame (SteadyHeap.h), as a long-running program's does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LlvmpipeProtocol.h"
#include "Peer3DScene.h"

namespace peer3d {

class LlvmpipePeer {
public:
    LlvmpipePeer() = default;
    ~LlvmpipePeer();
    LlvmpipePeer(const LlvmpipePeer&) = delete;
    LlvmpipePeer& operator=(const LlvmpipePeer&) = delete;

    // Starts `program` with LP_NUM_THREADS=lpThreads and waits until it has
    // drawn a first frame. False, with the reason in `why`, when it cannot.
    bool Open(const std::string& program, int lpThreads, std::string& why);
    // `frames` finished frames (or the part `stage` says) drawn back to
    // back, each timed by the peer process; none if the peer failed.
    std::vector<llvmpipe::DrawTimes> Draw(int frames, Stage stage = Stage::kWhole);
    // The last frame as A8R8G8B8, rows top down; empty if the peer failed.
    std::vector<uint32_t> Frame();

    const std::string& Renderer() const { return renderer_; }
    // The rasterizer threads llvmpipe started (0: it rasterizes on the
    // thread that draws).
    int RasterThreads() const { return rasterThreads_; }

private:
    bool Send(const void* data, size_t size);
    bool Receive(void* data, size_t size);

    pid_t child_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string renderer_;
    int rasterThreads_ = 0;
};

}  // namespace peer3d
