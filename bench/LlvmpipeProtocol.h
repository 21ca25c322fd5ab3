// What the bench and its llvmpipe peer process (llvmpipe/PeerMain.cpp) say
// over the peer's standard input and output. The peer runs apart because
// llvmpipe reads LP_NUM_THREADS once a process, and because its threads'
// processor time is then the process's own, with none of ours in it.
//
// The peer sets its heap to stay its own between frames (SteadyHeap.h),
// then starts by writing a Hello, then the renderer's name
// (rendererLength bytes) or, when it cannot draw, why not (same field).
// Then it answers commands, one byte each, until Quit or the end of input.
// Draw is followed by an int32_t count of frames and an int32_t Stage
// (Peer3DScene.h); it draws the frames back to back, as a program does,
// before it answers with each frame's DrawTimes: llvmpipe asked for one
// frame at a time wakes cold for each.
#pragma once

#include <cstdint>

namespace peer3d::llvmpipe {

constexpr char kDraw = 'D';   // count times: clear, draw every mesh, glFinish; answered with count DrawTimes
constexpr char kFrame = 'F';  // answered with kWidth * kHeight A8R8G8B8 pixels, rows top down
constexpr char kQuit = 'Q';
constexpr int32_t kMostFramesADraw = 100000;

struct Hello {
    int32_t ok;               // 1 when the scene is ready to draw
    int32_t rasterThreads;    // llvmpipe's rasterizer threads running after a first frame
    int32_t rendererLength;
};

// A frame's times run from the previous frame's glFinish returning (the
// first frame's: from the command) to its own, less the moment the peer
// takes to read its page faults in between.
struct DrawTimes {
    double wallMs;
    double cpuMs;    // the peer process's processor time over the same, all its threads
    int64_t faults;  // the peer process's minor and major page faults over the same
};

}  // namespace peer3d::llvmpipe
