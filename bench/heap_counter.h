// The heap a benchmark program holds, counted by wrapping the C allocator
// (which operator new uses too): heapNow, the bytes held, and heapPeak,
// their highest since it was last set. Include it in one file of one
// benchmark program only: it replaces malloc and free.
//
//     const int64_t before = heapNow.load();
//     heapPeak = before;
//     ...                                   // the work measured
//     const int64_t peak = heapPeak.load() - before;
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<int64_t> heapNow{0};
std::atomic<int64_t> heapPeak{0};

void Count(void* pointer, int sign) {
    if (!pointer) return;
    const int64_t now = heapNow += sign * static_cast<int64_t>(malloc_usable_size(pointer));
    int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    void* pointer = __libc_malloc(size);
    Count(pointer, 1);
    return pointer;
}
void* calloc(size_t count, size_t size) {
    void* pointer = __libc_calloc(count, size);
    Count(pointer, 1);
    return pointer;
}
void* realloc(void* old, size_t size) {
    Count(old, -1);
    void* pointer = __libc_realloc(old, size);
    Count(pointer ? pointer : old, 1);
    return pointer;
}
void* aligned_alloc(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    Count(pointer, 1);
    return pointer;
}
void* memalign(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    Count(pointer, 1);
    return pointer;
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    *out = __libc_memalign(alignment, size);
    Count(*out, 1);
    return *out ? 0 : 12;
}
void free(void* pointer) {
    Count(pointer, -1);
    __libc_free(pointer);
}
}
