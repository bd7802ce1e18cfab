// Semaphores, message exchanges and event groups.
#include "framework/AMXEventGroup.h"
#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/KernelStatus.h"
#include "tests/framework/KernelTestSupport.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using kerneltest::Counter;
using kerneltest::KernelFixture;

// Runs fn to completion on a new host thread and hands back its status. The join comes before
// result is read, so the plain int needs no lock. Because the caller is blocked until then, fn
// must not wait for anything the calling thread does later.
int OnOtherThread(const std::function<int()>& fn) {
    int result = 0;
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

class Semaphores : public KernelFixture {};

// Ownership belongs to a thread and is counted: two acquires need two releases before another
// thread can get in. OnOtherThread supplies that second thread, and otherTry asks without waiting,
// so a held semaphore shows up as kTimeout instead of a blocked test.
TEST_F(Semaphores, ResourceSemaphoreNestsForItsOwnerOnly) {
    framework::AMXSemaphore sem("ROOT", framework::AMXSemaphore::kResource);
    auto otherTry = [&] {
        return OnOtherThread([&] { return sem.AcquireWait(framework::amx::kNoWait); });
    };
    ASSERT_EQ(sem.Acquire(), framework::amx::kOk);
    ASSERT_EQ(sem.Acquire(), framework::amx::kOk);
    EXPECT_TRUE(sem.OwnedByCaller());
    EXPECT_EQ(otherTry(), framework::amx::kTimeout);
    // A release by a thread that is not the owner is refused and must leave the nesting count
    // alone; otherwise the two releases below could not both return kOk.
    EXPECT_EQ(OnOtherThread([&] { return sem.Release(); }), framework::amx::kSemaphoreError);
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kSemaphoreError); // never for resource semaphores

    ASSERT_EQ(sem.Release(), framework::amx::kOk);
    EXPECT_EQ(otherTry(), framework::amx::kTimeout); // still held once
    ASSERT_EQ(sem.Release(), framework::amx::kOk);
    EXPECT_FALSE(sem.OwnedByCaller());
    EXPECT_EQ(sem.Release(), framework::amx::kSemaphoreError); // no longer the owner

    // Acquire and release sit in one lambda because only the thread that acquired may release. If
    // the acquire fails, its status is returned, so the message shows why.
    EXPECT_EQ(OnOtherThread([&] {
                  const int first = sem.AcquireWait(framework::amx::kNoWait);
                  return first == framework::amx::kOk ? sem.Release() : first;
              }),
              framework::amx::kOk);
}

TEST_F(Semaphores, ResourceWaitEndsAtReleaseOrTimeOut) {
    framework::AMXSemaphore sem("fssm", framework::AMXSemaphore::kResource);
    ASSERT_EQ(sem.Acquire(), framework::amx::kOk);
    EXPECT_EQ(OnOtherThread([&] { return sem.AcquireWait(200); }), framework::amx::kTimeout);

    // The 1 marks "no status yet". It is overwritten as soon as Acquire returns, so reading 1
    // after the sleep means the waiter is still blocked.
    std::atomic<int> result{1};
    std::thread waiter([&] {
        result = sem.Acquire();
        // The waiter has to give the semaphore back itself, as the main thread would not be its
        // owner.
        sem.Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), 1); // still waiting
    // This release must come before the join: the waiter can only finish once the main thread lets
    // go.
    sem.Release();
    waiter.join();
    EXPECT_EQ(result.load(), framework::amx::kOk);
}

// TryAcquire and AcquireWait draw on the same count, here 2, then 1, then 0, and one thread may
// take several units. Once none is left they answer differently: TryAcquire reports
// kSemaphoreError, AcquireWait reports kTimeout. One Release makes one further acquire possible.
TEST_F(Semaphores, CountingSemaphoreUnits) {
    framework::AMXSemaphore sem("cnt", 2);
    EXPECT_FALSE(sem.IsResource());
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kOk);
    EXPECT_EQ(sem.AcquireWait(framework::amx::kNoWait), framework::amx::kOk);
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kSemaphoreError);
    EXPECT_EQ(sem.AcquireWait(framework::amx::kNoWait), framework::amx::kTimeout); // busy: at once
    EXPECT_EQ(sem.AcquireWait(100), framework::amx::kTimeout);
    EXPECT_EQ(sem.Release(), framework::amx::kOk);
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kOk);
}

// A counting semaphore has no owner, so a thread that never acquired it may release it and thereby
// end another thread's wait.
TEST_F(Semaphores, CountingWaitForeverEndsWithAUnitFromAnotherThread) {
    framework::AMXSemaphore sem("cnt", 0);
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sem.Release();
    });
    EXPECT_EQ(sem.AcquireWait(framework::amx::kWaitForever), framework::amx::kOk);
    giver.join();
    // The wait used up the unit it was given, so the count is back at 0.
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kSemaphoreError);
}

// Starts one below the limit. The first Release reaches kMaxCount and the second is refused
// without changing the count. TryAcquire then goes to kMaxCount - 1, which leaves room for exactly
// the last Release; had the refused one been counted, that last one would fail too.
TEST_F(Semaphores, CountingSemaphoreStopsAtItsMaximum) {
    framework::AMXSemaphore sem("max", framework::AMXSemaphore::kMaxCount - 1);
    EXPECT_EQ(sem.Release(), framework::amx::kOk);
    EXPECT_EQ(sem.Release(), framework::amx::kSemaphoreError);
    EXPECT_EQ(sem.TryAcquire(), framework::amx::kOk);
    EXPECT_EQ(sem.Release(), framework::amx::kOk);
}

// One count lies below the valid range and one just above it. The constructor reports nothing, so
// the error appears at each operation. Even Acquire, which takes no time limit, has to return at
// once here.
TEST_F(Semaphores, InvalidInitialCountsGiveAnInvalidSemaphore) {
    for (int count : {-2, framework::AMXSemaphore::kMaxCount + 1}) {
        SCOPED_TRACE(count);
        framework::AMXSemaphore sem("bad", count);
        EXPECT_EQ(sem.Acquire(), framework::amx::kSemaphoreError);
        EXPECT_EQ(sem.AcquireWait(framework::amx::kNoWait), framework::amx::kSemaphoreError);
        EXPECT_EQ(sem.TryAcquire(), framework::amx::kSemaphoreError);
        EXPECT_EQ(sem.Release(), framework::amx::kSemaphoreError);
    }
}

// Of the 20 letters given, the first 14 are kept.
TEST_F(Semaphores, LongNamesAreCut) {
    framework::AMXSemaphore sem("ABCDEFGHIJKLMNOPQRST", 0);
    EXPECT_EQ(sem.Name(), "ABCDEFGHIJKLMN");
}

class Exchanges : public KernelFixture {};

// Each way of receiving reports an empty exchange differently: Receive and ReceivePointer time
// out, Poll says kNoMessage, and ReceiveValue, which has no separate status, returns 0. A caller
// of ReceiveValue therefore cannot tell a sent 0 from a time-out.
TEST_F(Exchanges, EmptyExchange) {
    framework::AMXMesgExchange x("msgq", 10);
    uint8_t buffer[4] = {};
    EXPECT_EQ(x.Receive(buffer, 4, framework::amx::kNoWait), framework::amx::kTimeout);
    EXPECT_EQ(x.Poll(buffer, 4), framework::amx::kNoMessage);
    EXPECT_EQ(x.ReceiveValue(framework::amx::kNoWait), 0);
    EXPECT_EQ(x.Receive(buffer, 4, 100), framework::amx::kTimeout);
    // Starts as a known non-null address, so that any write on time-out would be noticed.
    void* p = &x;
    EXPECT_EQ(x.ReceivePointer(&p, framework::amx::kNoWait), framework::amx::kTimeout);
    EXPECT_EQ(p, &x); // untouched on time-out
}

// The two senders have different limits: Send takes up to 12 bytes, SendBytes up to 16. The table
// tries the largest accepted size and the next one up for both.
TEST_F(Exchanges, SizesOutsideTheRecordAreRefused) {
    framework::AMXMesgExchange x("ACTN", 10);
    const uint8_t data[20] = {1, 2, 3};
    struct Case {
        const char* what;
        std::function<int()> op;
        int expected;
    } cases[] = {
        {"Send 0", [&] { return x.Send(data, 0); }, framework::amx::kBadMessage},
        {"Send 13", [&] { return x.Send(data, 13); }, framework::amx::kBadMessage},
        {"Send 1", [&] { return x.Send(data, 1); }, framework::amx::kOk},
        {"Send 12", [&] { return x.Send(data, 12); }, framework::amx::kOk},
        {"SendBytes 17", [&] { return x.SendBytes(data, 17); }, framework::amx::kBadMessage},
        {"SendBytes -1", [&] { return x.SendBytes(data, -1); }, framework::amx::kBadMessage},
        {"SendBytes 16", [&] { return x.SendBytes(data, 16); }, framework::amx::kOk},
    };
    // All cases act on the same exchange, so the accepted ones add up: sizes 1, 12 and 16 leave
    // three records pending.
    for (const Case& c : cases)
        EXPECT_EQ(c.op(), c.expected) << c.what;
    EXPECT_EQ(x.Pending(), 3);
    uint8_t buffer[20] = {};
    // The buffer has 20 bytes, so 17 would fit in memory; it is the record size that refuses it.
    // Records are waiting, so kBadMessage also shows that the size is checked before one is taken.
    EXPECT_EQ(x.Receive(buffer, 17, framework::amx::kNoWait), framework::amx::kBadMessage);
    EXPECT_EQ(x.Poll(buffer, 17), framework::amx::kBadMessage);
    EXPECT_EQ(x.Pending(), 3); // a refused receive takes nothing
}

// Bytes, values and pointers share one queue, so they must be received in the order sent, each
// with the call that matches its kind.
TEST_F(Exchanges, RecordsArriveInOrderAsCopies) {
    framework::AMXMesgExchange x("cupq", 10);
    uint8_t msg[12];
    // Fills the records with 0x10, 0x11 and 0x12, so that the receiving loop checks order and
    // content together.
    for (uint8_t i = 0; i < 3; ++i) {
        std::memset(msg, 0x10 + i, sizeof msg);
        ASSERT_EQ(x.Send(msg, sizeof msg), framework::amx::kOk);
    }
    std::memset(msg, 0, sizeof msg); // the exchange holds its own copies
    ASSERT_EQ(x.SendValue(0xBEEF), framework::amx::kOk);
    // Only a bit pattern, never dereferenced. Its upper half is not zero, so a pointer cut to 32
    // bits would not compare equal.
    void* const pointer = reinterpret_cast<void*>(uintptr_t{0x123456789ABCDEF0});
    ASSERT_EQ(x.SendPointer(pointer), framework::amx::kOk);

    for (uint8_t i = 0; i < 3; ++i) {
        uint8_t got[12] = {};
        ASSERT_EQ(x.Receive(got, sizeof got, framework::amx::kNoWait), framework::amx::kOk);
        for (uint8_t b : got)
            ASSERT_EQ(b, 0x10 + i);
    }
    EXPECT_EQ(x.ReceiveValue(framework::amx::kNoWait), 0xBEEF);
    void* got = nullptr;
    EXPECT_EQ(x.ReceivePointer(&got, framework::amx::kNoWait), framework::amx::kOk);
    EXPECT_EQ(got, pointer); // all 64 bits
    EXPECT_EQ(x.Pending(), 0);
}

TEST_F(Exchanges, HoldsAtMost500Records) {
    framework::AMXMesgExchange x("IKBQ", 20);
    const uint32_t value = 7;
    for (int i = 0; i < framework::AMXMesgExchange::kLimit; ++i)
        ASSERT_EQ(x.Send(&value, 4), framework::amx::kOk);
    // On a full exchange Send answers kBadMessage, the status it also uses for a wrong size, while
    // the other senders answer kTimeout. None of them adds a record, as the Pending check
    // confirms.
    EXPECT_EQ(x.Send(&value, 4), framework::amx::kBadMessage);
    EXPECT_EQ(x.SendBytes(&value, 4), framework::amx::kTimeout);
    EXPECT_EQ(x.SendValue(1), framework::amx::kTimeout);
    EXPECT_EQ(x.SendPointer(&x), framework::amx::kTimeout);
    EXPECT_EQ(x.Pending(), framework::AMXMesgExchange::kLimit);
    uint32_t got = 0;
    // Taking one record frees one place, enough for the next SendValue.
    ASSERT_EQ(x.Poll(&got, 4), framework::amx::kOk);
    EXPECT_EQ(x.SendValue(1), framework::amx::kOk);
}

TEST_F(Exchanges, ReceiveWaitsForASender) {
    framework::AMXMesgExchange x("STDQ", 10);
    std::thread sender([&] {
        // Gives the receiver time to start waiting. Should the value be sent first, it is queued
        // and the test still holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(x.SendValue(0x1003), framework::amx::kOk);
    });
    EXPECT_EQ(x.ReceiveValue(framework::amx::kWaitForever), 0x1003);
    sender.join();
}

class EventGroups : public KernelFixture {};

// "Any" needs one common bit, "all" needs every bit of the mask. Flags 0x2 against mask 0x5 share
// nothing and time out; flags 0x7 against 0x5 satisfy "all", since extra flags do no harm.
TEST_F(EventGroups, AnyAndAllWithoutWaiting) {
    struct Case {
        uint32_t flags, mask;
        bool all;
        int expected;
    } cases[] = {
        {0x1, 0x1, false, framework::amx::kOk},      {0x1, 0x3, false, framework::amx::kOk},
        {0x1, 0x3, true, framework::amx::kTimeout},  {0x3, 0x3, true, framework::amx::kOk},
        {0x2, 0x5, false, framework::amx::kTimeout}, {0x7, 0x5, true, framework::amx::kOk},
    };
    for (const Case& c : cases) {
        framework::AMXEventGroup group("evg", c.flags);
        uint32_t seen = 0;
        EXPECT_EQ(group.Wait(c.mask, c.all, framework::amx::kNoWait, &seen), c.expected)
            << std::hex << c.flags << " " << c.mask << " " << c.all;
        // The whole group value is reported, not the part under the mask, and on a time-out as
        // well: 0x7 waited on with 0x5 gives 0x7.
        EXPECT_EQ(seen, c.flags);
    }
}

TEST_F(EventGroups, SetClearAndTimedWait) {
    framework::AMXEventGroup group("evg");
    EXPECT_EQ(group.Set(0x6), framework::amx::kOk);
    EXPECT_EQ(group.Clear(0x2), framework::amx::kOk);
    EXPECT_EQ(group.Value(), 0x4u);
    EXPECT_EQ(group.Wait(0x2, false, 100), framework::amx::kTimeout);
    EXPECT_EQ(group.Wait(0x4, true, 100), framework::amx::kOk);
    EXPECT_EQ(group.Value(), 0x4u); // waiting does not consume flags
}

TEST_F(EventGroups, WaitAllBlocksUntilEveryFlagIsSet) {
    framework::AMXEventGroup group("evg");
    std::atomic<int> result{1};
    uint32_t seen = 0;
    // The waiter writes seen, a plain integer, so it may be read only after the join. The result
    // is atomic because it is read while the waiter still runs.
    std::thread waiter(
        [&] { result = group.Wait(0x3, true, framework::amx::kWaitForever, &seen); });
    // It does not matter whether this comes before or after the waiter enters Wait, because a flag
    // stays set until it is cleared.
    group.Set(0x1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), 1); // one flag of two: still waiting
    group.Set(0x2);
    waiter.join();
    EXPECT_EQ(result.load(), framework::amx::kOk);
    EXPECT_EQ(seen, 0x3u);
}

TEST_F(EventGroups, WaitAnyWakesOnTheFirstFlag) {
    framework::AMXEventGroup group("evg");
    Counter done;
    std::thread waiter([&] {
        if (group.Wait(0x30, false, framework::amx::kWaitForever) == framework::amx::kOk)
            done.Add();
    });
    // One bit of the mask 0x30 is enough; 0x20 is never set.
    group.Set(0x10);
    EXPECT_TRUE(done.WaitAtLeast(1));
    waiter.join();
}

} // namespace
