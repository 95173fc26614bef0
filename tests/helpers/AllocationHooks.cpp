/*
 * Stands in front of the C allocator, the C++ new and delete operators and pthread_mutex_lock,
 * passing calls on to the real implementation and adding to a counter when the calling thread is
 * armed. The flag is per thread while the counters are shared by the whole process, so a caller
 * arms its own thread, runs the work and takes the difference of two totals. The operators go
 * straight to the __libc_ entry points rather than through malloc and free, so one new counts
 * once. With the hooks switched off, stubs report zeros.
 */
#include "tests/helpers/AllocationHooks.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if CORVANE_COUNTING_HOOKS
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
    // glibc's own entry points, declared by hand. The replacements below must call these, since
    // calling malloc from inside malloc would recurse without end.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    thread_local bool armed = false;
    std::atomic<int> allocations { 0 };
    std::atomic<int> releases { 0 };
    std::atomic<int> locks { 0 };

    using MutexLock = int (*) (pthread_mutex_t*);
    std::atomic<MutexLock> realMutexLock { nullptr };

    void countAllocation() noexcept
    {
        if (armed)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
    void countRelease() noexcept
    {
        if (armed)
            releases.fetch_add (1, std::memory_order_relaxed);
    }

    // A request for 0 bytes is raised to 1, because operator new must return a non-null pointer on
    // success and malloc (0) may return null.
    void* allocateOrThrow (size_t size)
    {
        countAllocation();

        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (size_t size, std::align_val_t alignment)
    {
        countAllocation();

        if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    // Counts without testing for null, so each operator delete tests first; deleting a null
    // pointer is not a release.
    void release (void* p) noexcept
    {
        countRelease();
        __libc_free (p);
    }
}

extern "C"
{
    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t n, size_t size)
    {
        countAllocation();
        return __libc_calloc (n, size);
    }
    // Counts as one allocation whether or not the block moves, and never as a release.
    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        if (p != nullptr)
            countRelease();
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        auto real = realMutexLock.load (std::memory_order_acquire);

        // RTLD_NEXT finds the definition after this one, so the call does not come back here.
        // Threads that race through the first lookup store the same pointer.
        if (real == nullptr)
        {
            real = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
            realMutexLock.store (real, std::memory_order_release);
        }

        if (armed)
            locks.fetch_add (1, std::memory_order_relaxed);

        return real (mutex);
    }
}

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete[] (void* p) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete (void* p, size_t) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    if (p != nullptr)
        release (p);
}
// Blocks from __libc_memalign go back through the same __libc_free, so the alignment is not
// needed.
void operator delete (void* p, std::align_val_t) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
    if (p != nullptr)
        release (p);
}
void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
    if (p != nullptr)
        release (p);
}

namespace allocationhooks
{
    Counts totals() noexcept { return { allocations.load(), releases.load(), locks.load() }; }

    void arm (bool on) noexcept { armed = on; }
}
#else
namespace allocationhooks
{
    Counts totals() noexcept { return {}; }
    void arm (bool) noexcept {}
}
#endif
