#pragma once

#include <utility>

// Counts the allocations, frees and mutex locks of the calling thread while
// armed. Linking AllocationHooks.cpp replaces the allocator entry points and
// pthread_mutex_lock for the whole binary. The sanitizers bring their own
// allocator, so the hooks stand down there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_COUNTING_HOOKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_COUNTING_HOOKS 0
#endif
#endif

#ifndef CORVANE_COUNTING_HOOKS
#define CORVANE_COUNTING_HOOKS 1
#endif

namespace allocationhooks
{
    struct Counts
    {
        int allocations = 0, releases = 0, locks = 0;

        Counts& operator+= (const Counts& o)
        {
            allocations += o.allocations;
            releases += o.releases;
            locks += o.locks;
            return *this;
        }
    };

    Counts totals() noexcept;
    void arm (bool on) noexcept;

    // What the calling thread does inside f.
    template <typename F>
    Counts counted (F&& f)
    {
        const Counts before = totals();
        arm (true);
        std::forward<F> (f)();
        arm (false);
        const Counts after = totals();
        return { after.allocations - before.allocations, after.releases - before.releases, after.locks - before.locks };
    }
}
