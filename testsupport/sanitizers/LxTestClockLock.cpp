// Linked into the test programs of ThreadSanitizer builds only.
//
// libstdc++ locks timed mutexes (std::timed_mutex, std::recursive_timed_mutex:
// try_lock_for, try_lock_until) with pthread_mutex_clocklock, which GCC 12's
// ThreadSanitizer does not intercept: it never sees such a lock taken and
// reports the unlock and every access the lock guards. This definition comes
// before the C library's and waits with pthread_mutex_timedlock, which it does
// intercept, so timed mutexes are checked like any other.
#include <cerrno>
#include <ctime>

#include <pthread.h>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline)
{
    if (clock == CLOCK_REALTIME)
        return pthread_mutex_timedlock(mutex, deadline);
    if (clock != CLOCK_MONOTONIC)
        return EINVAL;
    // The same time left, as a deadline on the real-time clock.
    timespec now{};
    timespec real{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_REALTIME, &real);
    long long nanoseconds = (static_cast<long long>(deadline->tv_sec) - now.tv_sec) * 1000000000LL +
                            (deadline->tv_nsec - now.tv_nsec) + real.tv_nsec;
    if (nanoseconds < 0)
        nanoseconds = 0;
    const timespec realDeadline{real.tv_sec + static_cast<time_t>(nanoseconds / 1000000000LL),
                                static_cast<long>(nanoseconds % 1000000000LL)};
    return pthread_mutex_timedlock(mutex, &realDeadline);
}
