#include "HeapCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HEAP_COUNTER_SANITIZER_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_COUNTER_SANITIZER_HOOK 1
#endif

#if defined(HEAP_COUNTER_SANITIZER_HOOK)
// The sanitizers' runtime has it under either compiler; GCC ships no header
// that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, size_t),
                                                          void (*onFree)(const volatile void*));
#endif

namespace heap_counter {

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_blocks{0};
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_large{0};
std::atomic<size_t> g_largeSizes[kLargeNoted];
// Plain data: reading it allocates nothing, even on a thread's first use.
thread_local bool t_ignored = false;

void Note(size_t size) {
    if (!g_counting.load(std::memory_order_relaxed) || t_ignored) return;
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    if (size < kLargeBlock) return;
    const uint64_t index = g_large.fetch_add(1, std::memory_order_relaxed);
    if (index < kLargeNoted) g_largeSizes[index].store(size, std::memory_order_relaxed);
}

#if defined(HEAP_COUNTER_SANITIZER_HOOK)
void OnAllocation(const volatile void*, size_t size) { Note(size); }
void OnFree(const volatile void*) {}

void InstallHook() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree) != 0;
    (void)installed;
}
#else
void InstallHook() {}
#endif

}  // namespace

void Start() {
    InstallHook();
    g_blocks = 0;
    g_bytes = 0;
    g_large = 0;
    g_counting = true;
}

void IgnoreThisThread() { t_ignored = true; }

Counts Stop() {
    g_counting = false;
    Counts out;
    out.blocks = g_blocks;
    out.bytes = g_bytes;
    out.largeBlocks = g_large;
    const uint64_t noted = out.largeBlocks < kLargeNoted ? out.largeBlocks : kLargeNoted;
    for (uint64_t i = 0; i < noted; ++i) out.largeSizes.push_back(g_largeSizes[i]);
    return out;
}

}  // namespace heap_counter

#if !defined(HEAP_COUNTER_SANITIZER_HOOK)
// The C library's own allocator behind its public names: every block the
// program, its libraries and the C++ runtime's operator new ask for passes
// here first. Blocks still come from the one heap, so the functions not
// named here (free, malloc_usable_size) work on them unchanged.
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;

void* malloc(size_t size) noexcept {
    heap_counter::Note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    size_t bytes = 0;
    heap_counter::Note(__builtin_mul_overflow(count, size, &bytes) ? SIZE_MAX : bytes);
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
    heap_counter::Note(size);
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    heap_counter::Note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    heap_counter::Note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    heap_counter::Note(size);
    void* out = __libc_memalign(alignment, size);
    if (!out) return 12;  // ENOMEM
    *block = out;
    return 0;
}
}
#endif
