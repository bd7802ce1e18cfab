// Kernel costs: an exchange round trip between two tasks, a synchronous task
// post, and uncontended semaphore operations.
#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"

#include <benchmark/benchmark.h>

namespace {

// The benchmark masks its values with 0x7FFF, so no measured ping can equal this and end the echo
// task early.
constexpr uint16_t kQuit = 0xFFFF;

// Ping from the benchmark thread via one exchange, pong from a task via another.
void BM_ExchangeRoundTrip(benchmark::State& state) {
    framework::kernel::InitKernel();
    // Declared before the task, whose body holds them by reference, so they are destroyed after
    // it.
    framework::AMXMesgExchange ping("ping", 10), pong("pong", 10);
    framework::AMXTask echo(
        [&](framework::AMXTask& self, const framework::TaskMessage&) {
            while (self.IsRunning()) {
                const uint16_t v = ping.ReceiveValue(framework::amx::kWaitForever);
                if (v == kQuit) return;
                static_cast<void>(pong.SendValue(v));
            }
        },
        "ECHO", 50, 800);
    echo.Start();
    uint16_t v = 0;
    for (auto _ : state) {
        // The mask wraps the value: after 0x7FFF the counter reaches 0x8000 and 0 is sent. Each
        // pass waits for its pong before the next ping, so at most one value is under way.
        static_cast<void>(ping.SendValue(++v & 0x7FFF));
        benchmark::DoNotOptimize(pong.ReceiveValue(framework::amx::kWaitForever));
    }
    // Sent before Stop because the echo task waits without a timeout and checks IsRunning only
    // between messages.
    static_cast<void>(ping.SendValue(kQuit));
    echo.Stop(1000);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExchangeRoundTrip)->UseRealTime();

void BM_TaskSynchronousPost(benchmark::State& state) {
    framework::kernel::InitKernel();
    uint64_t handled = 0;
    framework::AMXTask task(
        [&](framework::AMXTask&, const framework::TaskMessage& m) { handled += m.Value(); }, "SINK",
        50, 800);
    task.Start();
    for (auto _ : state)
        task.PostValue(1, true);
    task.Stop(1000);
    // Read only after Stop, since the task's handler adds to this plain integer on its own thread.
    benchmark::DoNotOptimize(handled);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TaskSynchronousPost)->UseRealTime();

void BM_ResourceSemaphoreUncontended(benchmark::State& state) {
    framework::AMXSemaphore sem("ROOT", framework::AMXSemaphore::kResource);
    for (auto _ : state) {
        sem.Acquire();
        sem.Release();
    }
}
BENCHMARK(BM_ResourceSemaphoreUncontended);

void BM_ResourceSemaphoreNested(benchmark::State& state) {
    framework::AMXSemaphore sem("ROOT", framework::AMXSemaphore::kResource);
    // Held across the whole loop, so each timed pair is a second acquire by the owner and its
    // release, and never frees the resource.
    sem.Acquire();
    for (auto _ : state) {
        sem.Acquire();
        sem.Release();
    }
    sem.Release();
}
BENCHMARK(BM_ResourceSemaphoreNested);

void BM_CountingSemaphoreUncontended(benchmark::State& state) {
    framework::AMXSemaphore sem("cnt", 0);
    for (auto _ : state) {
        // Release goes first: the count starts at 0 and no other thread would release a waiting
        // Acquire.
        sem.Release();
        sem.Acquire();
    }
}
BENCHMARK(BM_CountingSemaphoreUncontended);

} // namespace
