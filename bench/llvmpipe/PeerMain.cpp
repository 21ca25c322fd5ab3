// lumiva-peer-llvmpipe: Mesa's llvmpipe, through OSMesa, drawing the peer
// scene for the 3D peer benchmark, which starts it with LP_NUM_THREADS set
// and talks to it as LlvmpipeProtocol.h says.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../LlvmpipeProtocol.h"
#include "../PageFaults.h"
#include "../SteadyHeap.h"
#include "GlScene.h"

namespace {

using namespace peer3d;
using namespace peer3d::llvmpipe;

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool SayHello(int fd, bool ok, int threads, const std::string& text) {
    const Hello hello{ok ? 1 : 0, threads, int32_t(text.size())};
    return WriteAll(fd, &hello, sizeof hello) && WriteAll(fd, text.data(), text.size());
}

double Ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// llvmpipe names its rasterizer threads "llvmpipe-N".
int RasterThreads() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("llvmpipe-", 0) == 0;
    }
    return count;
}

// `count` frames back to back, each timed from the previous one's end.
// The page faults are read between frames, outside their times.
std::vector<DrawTimes> DrawFrames(GlScene& scene, int32_t count, Stage stage) {
    std::vector<DrawTimes> times;
    int64_t faults = ProcessPageFaults();
    double wall = Ms(CLOCK_MONOTONIC), cpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    for (int32_t f = 0; f < count; ++f) {
        scene.Draw(stage);
        const double wallNow = Ms(CLOCK_MONOTONIC), cpuNow = Ms(CLOCK_PROCESS_CPUTIME_ID);
        const int64_t faultsNow = ProcessPageFaults();
        times.push_back(DrawTimes{wallNow - wall, cpuNow - cpu, faultsNow - faults});
        faults = faultsNow;
        wall = Ms(CLOCK_MONOTONIC);
        cpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    }
    return times;
}

int Serve(int reply, GlScene& scene, const std::vector<uint32_t>& pixels) {
    for (int c; (c = std::getchar()) != EOF && c != kQuit;) {
        if (c == kDraw) {
            int32_t count = 0, stage = 0;
            if (std::fread(&count, sizeof count, 1, stdin) != 1 || count < 1 || count > kMostFramesADraw) return 1;
            if (std::fread(&stage, sizeof stage, 1, stdin) != 1 || stage < 0 || stage > int32_t(Stage::kClearOnly))
                return 1;
            const std::vector<DrawTimes> times = DrawFrames(scene, count, Stage(stage));
            if (!WriteAll(reply, times.data(), times.size() * sizeof times[0])) return 1;
        } else if (c == kFrame) {
            if (!WriteAll(reply, pixels.data(), pixels.size() * sizeof pixels[0])) return 1;
        } else {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main() {
    // Whatever the libraries print goes to standard error; the answers
    // keep standard output to themselves.
    const int reply = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // Before the context: llvmpipe frees a frame's memory at its end, and
    // glibc would hand the top of the heap back to the system for the next
    // frame to fault in again; a long-running program's heap stays.
    if (!KeepHeapBetweenFrames()) return SayHello(reply, false, 0, "glibc refused the heap thresholds") ? 0 : 1;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight))
        return SayHello(reply, false, 0, "OSMesa could not make an 800x600 BGRA context") ? 0 : 1;
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // the buffer's first row is the top
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    if (name.find("llvmpipe") == std::string::npos)
        return SayHello(reply, false, 0, "OSMesa's renderer is \"" + name + "\", not llvmpipe") ? 0 : 1;
    GlScene scene;
    if (!scene.Load(TheScene())) return SayHello(reply, false, 0, "llvmpipe refused the scene") ? 0 : 1;
    scene.Draw();
    if (!SayHello(reply, true, RasterThreads(), name)) return 1;
    const int result = Serve(reply, scene, pixels);
    OSMesaDestroyContext(context);
    return result;
}
