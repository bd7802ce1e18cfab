// Round-trip time of a remote command on loopback, "V MACHINE_ID" to the real
// program on TCP1, against a plain echo server in this process on the same
// loopback: the ratio is what the program adds to what the network costs.
//
// The program is started once, in a temporary directory, on free ports.
// After the run the ratio of the interleaved measurement is printed.
#include "HostSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string kCommand = "V MACHINE_ID\r\n"; // CR LF ends one line

// Sends bytes back as they come, to one client at a time.
class EchoServer {
public:
    EchoServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::listen(listener_, 4) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~EchoServer() {
        stop_.store(true);
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    void serve() {
        while (!stop_.load()) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                if (::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The program and the echo server, started at first use, kept for the run.
struct World {
    e2e::BootedSim sim;
    EchoServer echo;
    e2e::TcpClient program;
    e2e::TcpClient echoClient;
    std::string error;

    World() {
        error = sim.Boot();
        if (!error.empty()) return;
        if (!sim.Connect(program, sim.Ports().tcp1)) error = "cannot connect to TCP1";
        if (!echoClient.Connect("127.0.0.1", echo.Port())) error = "cannot connect to the echo";
        // Warm up both paths (and let the program finish its start-up work).
        std::string line;
        for (int i = 0; i < 200 && error.empty(); ++i)
            if (!RoundTrip(program, line) || !RoundTrip(echoClient, line))
                error = "no answer while warming up";
    }

    // One command and its answer line.
    static bool RoundTrip(e2e::TcpClient& client, std::string& line) {
        return client.Send(kCommand) && client.ReadLine(line, e2e::Ms(10000));
    }
};

World& TheWorld() {
    static World world;
    return world;
}

bool Ready(benchmark::State& state) {
    if (!TheWorld().error.empty()) {
        state.SkipWithError(TheWorld().error.c_str());
        return false;
    }
    return true;
}

void BM_EchoRoundTrip(benchmark::State& state) {
    if (!Ready(state)) return;
    std::string line;
    for (auto _ : state) {
        if (!World::RoundTrip(TheWorld().echoClient, line)) {
            state.SkipWithError("echo lost");
            break;
        }
    }
}
BENCHMARK(BM_EchoRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MachineIdRoundTrip(benchmark::State& state) {
    if (!Ready(state)) return;
    std::string line;
    for (auto _ : state) {
        if (!World::RoundTrip(TheWorld().program, line)) {
            state.SkipWithError("reply lost");
            break;
        }
    }
}
BENCHMARK(BM_MachineIdRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Both round trips in turn in each iteration, so that both see the same
// machine load; the reported time is the program's round trip.
double g_ratio = 0;
double g_programUs = 0;
double g_echoUs = 0;

void BM_MachineIdVersusEcho(benchmark::State& state) {
    if (!Ready(state)) return;
    using Clock = std::chrono::steady_clock;
    std::string line;
    double program = 0, echo = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!World::RoundTrip(TheWorld().echoClient, line)) {
            state.SkipWithError("echo lost");
            break;
        }
        const auto t1 = Clock::now();
        if (!World::RoundTrip(TheWorld().program, line)) {
            state.SkipWithError("reply lost");
            break;
        }
        const auto t2 = Clock::now();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        const double p = std::chrono::duration<double>(t2 - t1).count();
        echo += e;
        program += p;
        state.SetIterationTime(p);
    }
    const double n = static_cast<double>(state.iterations());
    if (n == 0 || echo <= 0) return;
    g_programUs = program / n * 1e6;
    g_echoUs = echo / n * 1e6;
    g_ratio = program / echo;
    state.counters["echo_us"] = g_echoUs;
    state.counters["machine_id_us"] = g_programUs;
    state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_MachineIdVersusEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("N480SIM", N480SIM_PATH, 0); // an N480SIM of the caller wins
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_ratio > 0)
        std::printf("V MACHINE_ID round trip %.1f us, echo %.1f us: ratio %.2f\n", g_programUs,
                    g_echoUs, g_ratio);
    benchmark::Shutdown();
    return 0;
}
