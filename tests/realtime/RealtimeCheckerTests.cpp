/*
 * Runs every entry of watchedCalls three ways on a fresh Resources. First it runs on this thread
 * while a second thread sits inside a scope, and that thread must count nothing. Then only the
 * entry's `call` step runs inside a scope here and must add exactly expectedCounts. Last it runs
 * again after the scope has closed and must leave those counts unchanged. Each entry's `before`
 * and `after` steps prepare and undo what `call` needs, always outside the scope, so their own
 * allocations, locks and file calls never reach the counts being checked.
 */
#include "RealtimeChecker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <new>
#include <thread>

// The checker sees each function it claims to watch: every one is called once inside a scope and
// must add exactly what it stands for to the counts, and the same call is not counted on a thread
// outside any scope (while another thread is inside one), nor after the scope has closed. The
// audio-thread tests only ever expect zeros, so a function the checker stopped counting would go
// unseen there.
namespace
{
// What the calls work on, made and released outside the scope.
struct Resources
{
    // Passed from step to step: for realloc, `before` mallocs it, `call` resizes it and `after`
    // frees it.
    void* block = nullptr;
    int fd = -1;
    FILE* file = nullptr;
    char byte = 0;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t rwlock = PTHREAD_RWLOCK_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    // Zeroed here, then set up in the constructor with count 0, so sem_wait would block unless
    // postSemaphore ran first.
    sem_t semaphore {};
    std::thread signaller;

    Resources() { sem_init (&semaphore, 0, 0); }
    // `signaller` is joinable only between startSignaller and joinSignaller. A joinable
    // std::thread destroyed here would call std::terminate, so that pair must both run.
    ~Resources()
    {
        sem_destroy (&semaphore);
        pthread_cond_destroy (&condition);
        pthread_rwlock_destroy (&rwlock);
        pthread_mutex_destroy (&mutex);
    }
};

using Step = void (*) (Resources&);
void nothing (Resources&) {}
void freeBlock (Resources& r) { std::free (r.block); }
void mallocBlock (Resources& r) { r.block = std::malloc (64); }
void newBlock (Resources& r) { r.block = ::operator new (64); }
void newArrayBlock (Resources& r) { r.block = ::operator new[] (64); }
// The aligned forms use 64 for both the new and the matching delete.
void newAlignedBlock (Resources& r) { r.block = ::operator new (64, std::align_val_t { 64 }); }
void newAlignedArrayBlock (Resources& r) { r.block = ::operator new[] (64, std::align_val_t { 64 }); }
void deleteBlock (Resources& r) { ::operator delete (r.block); }
void deleteArrayBlock (Resources& r) { ::operator delete[] (r.block); }
void deleteAlignedBlock (Resources& r) { ::operator delete (r.block, std::align_val_t { 64 }); }
void deleteAlignedArrayBlock (Resources& r) { ::operator delete[] (r.block, std::align_val_t { 64 }); }
// /dev/null gives the file entries something real: a read returns 0 (end of file), and a one-byte
// write returns 1.
void openDevNull (Resources& r) { r.fd = ::open ("/dev/null", O_RDWR); }
void closeFd (Resources& r) { ::close (r.fd); }
void unlockMutex (Resources& r) { pthread_mutex_unlock (&r.mutex); }
void unlockRwlock (Resources& r) { pthread_rwlock_unlock (&r.rwlock); }
void postSemaphore (Resources& r) { sem_post (&r.semaphore); }
void lockMutex (Resources& r) { pthread_mutex_lock (&r.mutex); }

// pthread_cond_wait returns once signalled: the mutex is held before the signalling thread starts,
// and that thread can take it (and signal) only once the wait has released it.
void startSignaller (Resources& r)
{
    pthread_mutex_lock (&r.mutex);
    // The thread captures `r` by reference, so Resources must outlive it until joinSignaller
    // joins.
    r.signaller = std::thread ([&r] {
        pthread_mutex_lock (&r.mutex);
        pthread_cond_signal (&r.condition);
        pthread_mutex_unlock (&r.mutex);
    });
}
void joinSignaller (Resources& r)
{
    // pthread_cond_wait took the mutex back before returning, so this thread must release it
    // before joining.
    pthread_mutex_unlock (&r.mutex);
    r.signaller.join();
}

// Five seconds ahead on CLOCK_REALTIME, the clock sem_timedwait measures against. The semaphore is
// posted beforehand, so the wait returns at once and the deadline only limits how long a failure
// could hang.
timespec inTheFuture()
{
    timespec t {};
    clock_gettime (CLOCK_REALTIME, &t);
    t.tv_sec += 5;
    return t;
}

// One second after the epoch: with no signaller, pthread_cond_timedwait times out at once. Its
// result is not checked because the timeout is the expected outcome, and lockMutex must hold the
// mutex first.
timespec inThePast() { return { 1, 0 }; }

// Together with usleep (1) and sleep (0), this keeps the sleep entries quick while still entering
// the call.
constexpr timespec oneNanosecond { 0, 1 };

struct WatchedCall
{
    const char* name;
    // The Counts member that `call` should raise by exactly one.
    std::size_t realtime::Counts::*counter;
    Step before, call, after;
    // fopen allocates its FILE through the (watched) malloc as well.
    std::size_t allocationsToo = 0;
};

// Every watched function has one entry, grouped by the counter it raises.
const WatchedCall watchedCalls[] = {
    { "malloc", &realtime::Counts::allocations, nothing, mallocBlock, freeBlock },
    { "calloc", &realtime::Counts::allocations, nothing, [] (Resources& r) { r.block = std::calloc (4, 16); }, freeBlock },
    { "realloc", &realtime::Counts::allocations, mallocBlock, [] (Resources& r) { r.block = std::realloc (r.block, 4096); }, freeBlock },
    { "posix_memalign", &realtime::Counts::allocations, nothing,
      [] (Resources& r) { ASSERT_EQ (posix_memalign (&r.block, 64, 64), 0); }, freeBlock },
    { "aligned_alloc", &realtime::Counts::allocations, nothing, [] (Resources& r) { r.block = aligned_alloc (64, 64); }, freeBlock },
    { "memalign", &realtime::Counts::allocations, nothing, [] (Resources& r) { r.block = memalign (64, 64); }, freeBlock },
    { "operator new", &realtime::Counts::allocations, nothing, newBlock, deleteBlock },
    { "operator new[]", &realtime::Counts::allocations, nothing, newArrayBlock, deleteArrayBlock },
    { "operator new (nothrow)", &realtime::Counts::allocations, nothing,
      [] (Resources& r) { r.block = ::operator new (64, std::nothrow); }, deleteBlock },
    { "operator new[] (nothrow)", &realtime::Counts::allocations, nothing,
      [] (Resources& r) { r.block = ::operator new[] (64, std::nothrow); }, deleteArrayBlock },
    { "operator new (aligned)", &realtime::Counts::allocations, nothing, newAlignedBlock, deleteAlignedBlock },
    { "operator new[] (aligned)", &realtime::Counts::allocations, nothing, newAlignedArrayBlock, deleteAlignedArrayBlock },
    { "operator new (aligned, nothrow)", &realtime::Counts::allocations, nothing,
      [] (Resources& r) { r.block = ::operator new (64, std::align_val_t { 64 }, std::nothrow); }, deleteAlignedBlock },
    { "operator new[] (aligned, nothrow)", &realtime::Counts::allocations, nothing,
      [] (Resources& r) { r.block = ::operator new[] (64, std::align_val_t { 64 }, std::nothrow); }, deleteAlignedArrayBlock },

    { "free", &realtime::Counts::deallocations, mallocBlock, freeBlock, nothing },
    { "operator delete", &realtime::Counts::deallocations, newBlock, deleteBlock, nothing },
    { "operator delete[]", &realtime::Counts::deallocations, newArrayBlock, deleteArrayBlock, nothing },
    { "operator delete (sized)", &realtime::Counts::deallocations, newBlock,
      [] (Resources& r) { ::operator delete (r.block, std::size_t { 64 }); }, nothing },
    { "operator delete[] (sized)", &realtime::Counts::deallocations, newArrayBlock,
      [] (Resources& r) { ::operator delete[] (r.block, std::size_t { 64 }); }, nothing },
    { "operator delete (aligned)", &realtime::Counts::deallocations, newAlignedBlock, deleteAlignedBlock, nothing },
    { "operator delete[] (aligned)", &realtime::Counts::deallocations, newAlignedArrayBlock, deleteAlignedArrayBlock, nothing },
    { "operator delete (sized, aligned)", &realtime::Counts::deallocations, newAlignedBlock,
      [] (Resources& r) { ::operator delete (r.block, std::size_t { 64 }, std::align_val_t { 64 }); }, nothing },
    { "operator delete[] (sized, aligned)", &realtime::Counts::deallocations, newAlignedArrayBlock,
      [] (Resources& r) { ::operator delete[] (r.block, std::size_t { 64 }, std::align_val_t { 64 }); }, nothing },
    { "operator delete (nothrow)", &realtime::Counts::deallocations, newBlock,
      [] (Resources& r) { ::operator delete (r.block, std::nothrow); }, nothing },
    { "operator delete[] (nothrow)", &realtime::Counts::deallocations, newArrayBlock,
      [] (Resources& r) { ::operator delete[] (r.block, std::nothrow); }, nothing },

    { "pthread_mutex_lock", &realtime::Counts::locks, nothing, lockMutex, unlockMutex },
    { "pthread_mutex_trylock", &realtime::Counts::locks, nothing,
      [] (Resources& r) { ASSERT_EQ (pthread_mutex_trylock (&r.mutex), 0); }, unlockMutex },
    { "pthread_rwlock_rdlock", &realtime::Counts::locks, nothing, [] (Resources& r) { pthread_rwlock_rdlock (&r.rwlock); }, unlockRwlock },
    { "pthread_rwlock_wrlock", &realtime::Counts::locks, nothing, [] (Resources& r) { pthread_rwlock_wrlock (&r.rwlock); }, unlockRwlock },
    { "pthread_rwlock_tryrdlock", &realtime::Counts::locks, nothing,
      [] (Resources& r) { ASSERT_EQ (pthread_rwlock_tryrdlock (&r.rwlock), 0); }, unlockRwlock },
    { "pthread_rwlock_trywrlock", &realtime::Counts::locks, nothing,
      [] (Resources& r) { ASSERT_EQ (pthread_rwlock_trywrlock (&r.rwlock), 0); }, unlockRwlock },

    { "sem_wait", &realtime::Counts::waits, postSemaphore, [] (Resources& r) { sem_wait (&r.semaphore); }, nothing },
    { "sem_timedwait", &realtime::Counts::waits, postSemaphore,
      [] (Resources& r) { const auto until = inTheFuture(); ASSERT_EQ (sem_timedwait (&r.semaphore, &until), 0); }, nothing },
    { "pthread_cond_wait", &realtime::Counts::waits, startSignaller,
      [] (Resources& r) { ASSERT_EQ (pthread_cond_wait (&r.condition, &r.mutex), 0); }, joinSignaller },
    { "pthread_cond_timedwait", &realtime::Counts::waits, lockMutex,
      [] (Resources& r) { const auto past = inThePast(); pthread_cond_timedwait (&r.condition, &r.mutex, &past); }, unlockMutex },

    { "nanosleep", &realtime::Counts::sleeps, nothing, [] (Resources&) { nanosleep (&oneNanosecond, nullptr); }, nothing },
    { "clock_nanosleep", &realtime::Counts::sleeps, nothing,
      [] (Resources&) { clock_nanosleep (CLOCK_MONOTONIC, 0, &oneNanosecond, nullptr); }, nothing },
    { "usleep", &realtime::Counts::sleeps, nothing, [] (Resources&) { usleep (1); }, nothing },
    { "sleep", &realtime::Counts::sleeps, nothing, [] (Resources&) { sleep (0); }, nothing },

    { "open", &realtime::Counts::fileAccesses, nothing, openDevNull, closeFd },
    { "read", &realtime::Counts::fileAccesses, openDevNull, [] (Resources& r) { ASSERT_EQ (::read (r.fd, &r.byte, 1), 0); }, closeFd },
    { "write", &realtime::Counts::fileAccesses, openDevNull, [] (Resources& r) { ASSERT_EQ (::write (r.fd, &r.byte, 1), 1); }, closeFd },
    { "fopen", &realtime::Counts::fileAccesses, nothing, [] (Resources& r) { r.file = std::fopen ("/dev/null", "r"); },
      [] (Resources& r) { std::fclose (r.file); }, 1 },
};

// The counts `call` should leave: one of its kind, and nothing else.
realtime::Counts expectedCounts (const WatchedCall& call)
{
    // For fopen this gives fileAccesses 1 plus allocations 1; every other entry gives a single 1.
    realtime::Counts counts;
    ++(counts.*call.counter);
    counts.allocations += call.allocationsToo;
    return counts;
}

// The mutex list is not compared here; the test checks numMutexes only for the lock entries.
void expectCounts (const realtime::Counts& counts, const realtime::Counts& expected)
{
    EXPECT_EQ (counts.allocations, expected.allocations);
    EXPECT_EQ (counts.deallocations, expected.deallocations);
    EXPECT_EQ (counts.locks, expected.locks);
    EXPECT_EQ (counts.waits, expected.waits);
    EXPECT_EQ (counts.sleeps, expected.sleeps);
    EXPECT_EQ (counts.fileAccesses, expected.fileAccesses);
}

// Runs `step` while another thread sits inside a scope of its own, and returns that thread's counts.
realtime::Counts countsOfAnotherThreadDuring (const std::function<void()>& step)
{
    // `phase` orders the two threads: 1 means the second thread's scope is open, and 2 means the
    // step is done. The scope closes as that thread ends, so `counts` is read only after join.
    realtime::Counts counts;
    std::atomic<int> phase { 0 };
    std::thread audio ([&] {
        const realtime::AudioThreadScope scope (counts);
        phase = 1;
        while (phase != 2)
            std::this_thread::yield();
    });
    while (phase != 1)
        std::this_thread::yield();
    // This runs on the calling thread, which has no scope, so any count in `counts` would mean a
    // call was charged to the wrong thread.
    step();
    phase = 2;
    audio.join();
    return counts;
}

// Runs all three steps with no scope open on this thread.
void runOnce (const WatchedCall& call)
{
    Resources resources;
    call.before (resources);
    call.call (resources);
    call.after (resources);
}
} // namespace

TEST (RealtimeChecker, CountsEachWatchedCallInsideAScopeOnly)
{
    for (const auto& call : watchedCalls)
    {
        SCOPED_TRACE (call.name);

        // First outside: this also lets the checker look up the C library's function, which may
        // allocate, before anything is counted.
        expectCounts (countsOfAnotherThreadDuring ([&] { runOnce (call); }), {});

        realtime::Counts counts;
        {
            Resources resources;
            // `before` runs before the scope opens, so setup such as the malloc in realloc's entry
            // or postSemaphore is never counted.
            call.before (resources);
            {
                const realtime::AudioThreadScope scope (counts);
                call.call (resources);
            }
            // `after` runs once the scope has closed, so frees, unlocks and joins are not counted
            // either.
            call.after (resources);
        }
        expectCounts (counts, expectedCounts (call));
        // Each lock entry locks one mutex once, so exactly one address is recorded.
        if (call.counter == &realtime::Counts::locks)
        {
            EXPECT_EQ (counts.numMutexes, 1u);
        }

        // The scope's destructor restored this thread's `current` to null, so this run must leave
        // `counts` exactly as it was.
        runOnce (call);
        expectCounts (counts, expectedCounts (call));
    }
}
