/*
 * Runs the llvmpipe peer as a child process and talks to it over two pipes. Open starts the
 * program with its own LP_NUM_THREADS, then reads the Hello and the text after it. Draw and Frame
 * each send a command byte and read a reply of fixed size. The destructor sends Quit, closes both
 * pipes and waits for the child. All traffic goes through Send and Receive, which fail once a pipe
 * has closed, so a peer that dies makes later calls return empty results.
 */
#include "LlvmpipePeer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "Peer3DScene.h"

// Read to pass the bench's own environment on to the child.
extern char** environ;

namespace peer3d {

namespace {

// The environment as it is, with LP_NUM_THREADS set to `threads`.
std::vector<std::string> PeerEnvironment(int threads) {
    std::vector<std::string> out;
    // Every existing LP_NUM_THREADS entry is dropped, so the child sees only the one appended
    // below. 15 is the length of "LP_NUM_THREADS=".
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) out.emplace_back(*e);
    out.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    return out;
}

}  // namespace

// Quit asks the child to stop, and closing its input ends its command loop either way. waitpid
// then blocks until the child has exited and reaps it.
LlvmpipePeer::~LlvmpipePeer() {
    if (toChild_ >= 0) {
        Send(&llvmpipe::kQuit, 1);
        close(toChild_);
    }
    if (fromChild_ >= 0) close(fromChild_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
}

bool LlvmpipePeer::Open(const std::string& program, int lpThreads, std::string& why) {
    // A peer that dies leaves a closed pipe, which must fail a write, not
    // end the benchmark.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // The comma expression sets `why` and then returns false.
    if (pipe(in) != 0) return why = "no pipe", false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return why = "no pipe", false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // After the dup2s the child keeps only its own stdin and stdout. If it still held in[1], its
    // input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> environment = PeerEnvironment(lpThreads);
    std::vector<char*> envp;
    // envp points into `environment`, which must outlive the posix_spawn call.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    const int spawned = posix_spawn(&child_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so a child that exits makes reads return end of file
    // instead of blocking.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (spawned != 0) {
        // -1 keeps the destructor from waiting on a process that never started.
        child_ = -1;
        return why = "cannot start " + program + ": " + std::strerror(spawned), false;
    }
    llvmpipe::Hello hello{};
    // The length is checked to be within 0 to 4096 before the string is sized from it.
    if (!Receive(&hello, sizeof hello) || hello.rendererLength < 0 || hello.rendererLength > 4096)
        return why = program + " ended before it drew a frame", false;
    std::string text(size_t(hello.rendererLength), '\0');
    if (!Receive(text.data(), text.size())) return why = program + " ended before it said who it is", false;
    // When ok is 0, the text is the peer's reason and not a renderer name.
    if (!hello.ok) return why = text, false;
    renderer_ = text;
    rasterThreads_ = hello.rasterThreads;
    return true;
}

std::vector<llvmpipe::DrawTimes> LlvmpipePeer::Draw(int frames, Stage stage) {
    // Matches the protocol's limit, so the count sent always fits the peer's range.
    if (frames < 1 || frames > llvmpipe::kMostFramesADraw) return {};
    const int32_t count = frames, part = int32_t(stage);
    // One Receive fills every frame's DrawTimes, frames × sizeof(DrawTimes) bytes in all.
    std::vector<llvmpipe::DrawTimes> times(size_t(frames), llvmpipe::DrawTimes{});
    if (!Send(&llvmpipe::kDraw, 1) || !Send(&count, sizeof count) || !Send(&part, sizeof part) ||
        !Receive(times.data(), times.size() * sizeof times[0]))
        return {};
    return times;
}

std::vector<uint32_t> LlvmpipePeer::Frame() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    if (!Send(&llvmpipe::kFrame, 1) || !Receive(pixels.data(), pixels.size() * sizeof pixels[0])) return {};
    return pixels;
}

bool LlvmpipePeer::Send(const void* data, size_t size) {
    // A short write counts as a failure. With SIGPIPE ignored, a closed pipe fails here instead of
    // ending the process.
    return toChild_ >= 0 && write(toChild_, data, size) == ssize_t(size);
}

bool LlvmpipePeer::Receive(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        // read may return fewer bytes than asked, so the loop continues until all have arrived. 0
        // (end of file) or an error returns false.
        const ssize_t n = read(fromChild_, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace peer3d
