/*
 * Formats printf-style debug lines and sends each one to up to three sinks under one mutex: an
 * in-memory capture list, stderr, and a log file that is opened in append mode for every line. A
 * thread can hold its lines back. Holds nest, and each hold records where its lines start in a
 * thread-local buffer. Ending an inner hold keeps or drops only its own lines, and only the end of
 * the outermost hold writes what is left. The sink switches and the capture list are process-wide,
 * and ResetDebugLog returns them to their starting values, reading the environment again.
 */
#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "DataRoot.h"

namespace {

// LUMIVA_LOG_STDERR=1 in the environment echoes lines to stderr from the start.
bool StderrWanted() {
    const char* value = std::getenv("LUMIVA_LOG_STDERR");
    // Any non-empty value whose first character is not '0' turns it on, so "1" and "yes" enable it
    // while "0" and "00" do not.
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

struct LogState {
    std::mutex lock;
    bool toStderr = StderrWanted();
    bool toFile = true;
    bool capturing = false;
    std::vector<std::string> captured;
};

LogState& TheLog() {
    // A function-local static is built on the first call, so the environment is first read when a
    // line is written or a switch is set.
    static LogState state;
    return state;
}

std::string FormatLine(const char* format, va_list args) {
    va_list copy;
    // The sizing pass consumes a copy, which leaves args unread for the second vsnprintf.
    va_copy(copy, args);
    char small[512];
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    // vsnprintf returns the full length it needed. A 511-character line fits in the 512-byte
    // buffer with its terminator. A 600-character line is formatted again into a 601-byte string
    // and then trimmed to 600.
    if (size_t(length) < sizeof small) return std::string(small, size_t(length));
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    return text;
}

// The calling thread's held lines, and where each open hold's lines start.
struct HeldLines {
    std::vector<std::string> lines;
    std::vector<size_t> holdStarts;
};

HeldLines& ThreadHeldLines() {
    thread_local HeldLines held;
    return held;
}

void AppendToLogFile(const std::string& line) {
    std::string hostPath;
    // The path is resolved on every write; when it cannot be resolved, the line is skipped for the
    // file but still goes to the other sinks.
    if (!basrel::ResolveForWriting(BASREL_DEBUG_LOG_FILE, hostPath)) return;
    FILE* file = std::fopen(hostPath.c_str(), "a");
    if (file == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void WriteLine(const std::string& line) {
    LogState& state = TheLog();
    // Holding the one lock across all three sinks keeps lines from different threads in the same
    // order in every sink.
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.capturing) state.captured.push_back(line);
    if (state.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (state.toFile) AppendToLogFile(line);
}

}  // namespace

void g_DebugLog(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(format, args);
    va_end(args);
    // Removes one trailing "\n" and then one "\r", so "a\r\n" becomes "a", while "a\n\n" keeps one
    // "\n".
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    HeldLines& held = ThreadHeldLines();
    // While any hold is open on this thread, the line stays in the thread-local buffer and no lock
    // is taken.
    if (!held.holdStarts.empty()) {
        held.lines.push_back(std::move(line));
        return;
    }
    WriteLine(line);
}

namespace basrel {

void HoldDebugLogLines() {
    HeldLines& held = ThreadHeldLines();
    held.holdStarts.push_back(held.lines.size());
}

void EndHeldDebugLogLines(bool write) {
    HeldLines& held = ThreadHeldLines();
    if (held.holdStarts.empty()) return;
    const size_t start = held.holdStarts.back();
    held.holdStarts.pop_back();
    // Dropping cuts back only to this hold's start. For example, outer hold at 0, line A, inner
    // hold at 1, line B: ending the inner hold with false leaves [A].
    if (!write) held.lines.resize(start);
    // An inner hold that ends with write set leaves its lines for the enclosing hold to keep or
    // drop.
    if (!held.holdStarts.empty()) return;
    // The outermost hold ended: what it kept goes out, and its storage with it.
    std::vector<std::string> lines;
    lines.swap(held.lines);
    // Each WriteLine takes the lock separately, so another thread's lines can land between these.
    for (const std::string& line : lines) WriteLine(line);
}

void SetDebugLogToStderr(bool on) {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    TheLog().toStderr = on;
}

void SetDebugLogToFile(bool on) {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    TheLog().toFile = on;
}

void StartDebugLogCapture() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    TheLog().capturing = true;
}

void StopDebugLogCapture() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    TheLog().capturing = false;
}

std::vector<std::string> TakeCapturedLog() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    std::vector<std::string> lines;
    // Swapping hands back everything captured so far and leaves the list empty; capturing stays as
    // it was.
    lines.swap(TheLog().captured);
    return lines;
}

void ResetDebugLog() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    LogState& state = TheLog();
    state.toStderr = StderrWanted();
    state.toFile = true;
    state.capturing = false;
    state.captured.clear();
}

}  // namespace basrel
