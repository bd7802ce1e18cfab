// Round-trip time of a remote command on loopback, "V MACHINE_ID" to the real
// program on TCP1, against a plain echo server in a process of its own
// (TCP_NODELAY) on the same loopback: the ratio is what the program adds to
// what the network costs.
//
// The program is started once, in a temporary directory, on free ports.
// After the run the ratios of the interleaved measurements are printed: TCP1
// against the echo (median and p99), COM1 against a plain pseudo-terminal
// echo, and pipelined throughput on 1 and 32 connections against the echo's
// line rate.
#include "HostSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::string kCommand = "V MACHINE_ID\r\n"; // CR LF ends one line

// Sends bytes back as they come, each client on a thread of its own.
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
        thread_ = std::thread([this] { Serve(); });
    }
    ~EchoServer() {
        stop_.store(true);
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        for (std::thread& t : clients_)
            t.join();
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    void Serve() {
        while (!stop_.load()) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            clients_.emplace_back([fd] { Echo(fd); });
        }
    }
    static void Echo(int fd) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            if (::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> clients_; // on the accepting thread until it ends
};

// Sends bytes back as they come on a pseudo-terminal; the client side
// opens the terminal's path like COM1's.
class PtyEcho {
public:
    PtyEcho() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
        slave_ = slave; // held open: without a slave, the master reads fail
        path_ = name;
        thread_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0 || stop_.load()) return;
                if (::write(master_, buf, static_cast<size_t>(n)) != n) return;
            }
        });
    }
    ~PtyEcho() {
        stop_.store(true);
        if (thread_.joinable()) {
            // A byte from the client's side wakes the reader for the stop.
            e2e::TerminalClient wake;
            if (wake.Open(path_)) wake.Send("\r");
            thread_.join();
        }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    const std::string& Path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The TCP echo runs in a process of its own, like the program, forked at the
// start before any thread; it ends with this process.
int g_echoPort = 0;

void StartEchoProcess() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        EchoServer echo;
        const int port = echo.Port();
        if (::write(fds[1], &port, sizeof port) != sizeof port) ::_exit(1);
        ::close(fds[1]);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    if (pid > 0 && ::read(fds[0], &g_echoPort, sizeof g_echoPort) != sizeof g_echoPort)
        g_echoPort = 0;
    ::close(fds[0]);
}

// The program and the echo servers, started at first use, kept for the run.
struct World {
    e2e::BootedSim sim;
    PtyEcho ptyEcho;
    e2e::TcpClient program;
    e2e::TcpClient echoClient;
    e2e::TerminalClient com1;
    e2e::TerminalClient ptyClient;
    std::string machineId; // the program's reply to kCommand, without its prefix
    std::string error;

    World() {
        error = sim.Boot(true);
        if (!error.empty()) return;
        if (!sim.Connect(program, sim.Ports().tcp1)) error = "cannot connect to TCP1";
        if (!echoClient.Connect("127.0.0.1", g_echoPort)) error = "cannot connect to the echo";
        if (!com1.Open(sim.Ports().com1) || !e2e::SkipBootWarnings(com1))
            error = "COM1 did not start";
        if (!ptyClient.Open(ptyEcho.Path())) error = "cannot open the pty echo";
        // Warm up every path (and let the program finish its start-up work).
        std::string line;
        for (int i = 0; i < 200 && error.empty(); ++i) {
            if (!RoundTrip(program, line)) error = "no answer on TCP1 while warming up";
            if (!RoundTrip(echoClient, line)) error = "no echo while warming up";
            if (!RoundTrip(com1, line)) error = "no answer on COM1 while warming up";
            if (!RoundTrip(ptyClient, line)) error = "no pty echo while warming up";
        }
        constexpr size_t kPrefix = 20; // "V  ddd:hh:mm  0000  "
        if (error.empty() && RoundTrip(program, line) && line.size() > kPrefix)
            machineId = line.substr(kPrefix);
    }

    // One command and its answer line.
    static bool RoundTrip(e2e::LineStream& client, std::string& line) {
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

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// Figures printed after the run.
struct Interleaved {
    double p50 = 0, p99 = 0, echoP50 = 0, echoP99 = 0;
};
Interleaved g_tcp, g_com1;

// Both round trips in turn in each iteration, so that both see the same
// machine load; the reported time is the program's round trip.
void Interleave(benchmark::State& state, e2e::LineStream& echoSide, e2e::LineStream& programSide,
                Interleaved& out) {
    using Clock = std::chrono::steady_clock;
    std::string line;
    std::vector<double> program, echo;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!World::RoundTrip(echoSide, line)) {
            state.SkipWithError("echo lost");
            break;
        }
        const auto t1 = Clock::now();
        if (!World::RoundTrip(programSide, line)) {
            state.SkipWithError("reply lost");
            break;
        }
        const auto t2 = Clock::now();
        echo.push_back(std::chrono::duration<double>(t1 - t0).count() * 1e6);
        program.push_back(std::chrono::duration<double>(t2 - t1).count() * 1e6);
        state.SetIterationTime(program.back() * 1e-6);
    }
    if (program.empty()) return;
    out = {Percentile(program, 0.5), Percentile(program, 0.99), Percentile(echo, 0.5),
           Percentile(echo, 0.99)};
    state.counters["echo_p50_us"] = out.echoP50;
    state.counters["p50_us"] = out.p50;
    state.counters["ratio_p50"] = out.p50 / out.echoP50;
    state.counters["ratio_p99"] = out.p99 / out.echoP99;
}

void BM_MachineIdVersusEcho(benchmark::State& state) {
    if (!Ready(state)) return;
    Interleave(state, TheWorld().echoClient, TheWorld().program, g_tcp);
}
BENCHMARK(BM_MachineIdVersusEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Com1VersusPtyEcho(benchmark::State& state) {
    if (!Ready(state)) return;
    Interleave(state, TheWorld().ptyClient, TheWorld().com1, g_com1);
}
BENCHMARK(BM_Com1VersusPtyEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- pipelining: every connection sends its commands as fast as the socket
// takes them while a second thread reads the replies and checks each, in
// order. Two commands alternate so that a lost or reordered reply shows.

constexpr int kPipelined = 1000000;
const std::string kOther = "INSTCAPS\r\n";

struct PipeResult {
    long answered = 0; // replies that came, in order, before the first fault
    bool ok = false;
    double seconds = 0;
};

// A reply after its prefix (the prefix carries the time).
bool EndsWith(const std::string& line, const std::string& end) {
    return line.size() >= end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
}

PipeResult PipelineOne(int port, int commands, const std::string& replyA,
                       const std::string& replyB) {
    e2e::TcpClient client;
    PipeResult result;
    if (!client.Connect("127.0.0.1", port)) return result;
    std::thread writer([&] {
        std::string batch;
        for (int sent = 0; sent < commands;) {
            batch.clear();
            for (int i = 0; i < 512 && sent < commands; ++i, ++sent)
                batch += (sent % 2 == 0) ? kCommand : kOther;
            if (!client.Send(batch)) return;
        }
    });
    std::string line;
    while (result.answered < commands && client.ReadLine(line, e2e::Ms(10000))) {
        if (!EndsWith(line, result.answered % 2 == 0 ? replyA : replyB)) break;
        ++result.answered;
    }
    result.ok = result.answered == commands;
    ::shutdown(client.Fd(), SHUT_RDWR); // ends a writer still blocked
    writer.join();
    return result;
}

// `connections` clients at once; commands per second in total.
PipeResult Pipeline(int port, int connections, int total, const std::string& replyA,
                    const std::string& replyB) {
    using Clock = std::chrono::steady_clock;
    std::vector<PipeResult> each(static_cast<size_t>(connections));
    const int per = total / connections;
    const auto t0 = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c)
        clients.emplace_back(
            [&, c] { each[static_cast<size_t>(c)] = PipelineOne(port, per, replyA, replyB); });
    for (auto& t : clients)
        t.join();
    PipeResult all;
    all.ok = true;
    all.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (const PipeResult& r : each) {
        all.answered += r.answered;
        all.ok = all.ok && r.ok;
    }
    return all;
}

double g_echoRate = 0, g_rate1 = 0, g_rate32 = 0;
long g_answered1 = -1, g_answered32 = -1;
double g_cpuUs1 = 0, g_cpuUs32 = 0; // the port task's processor time per command

// Processor time (user and system, in clock ticks) of the program's thread
// named `name`; -1 when there is none.
long ThreadTicks(pid_t pid, const std::string& name) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task/";
    for (const auto& task : std::filesystem::directory_iterator(dir)) {
        std::ifstream comm(task.path() / "comm");
        std::string comm_name;
        std::getline(comm, comm_name);
        if (comm_name != name) continue;
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return utime + stime;
    }
    return -1;
}

void BM_EchoPipelined(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        const PipeResult r = Pipeline(g_echoPort, 1, kPipelined, "V MACHINE_ID", "INSTCAPS");
        if (!r.ok) state.SkipWithError("echo lost lines");
        g_echoRate = static_cast<double>(r.answered) / r.seconds;
        state.counters["lines_per_s"] = g_echoRate;
    }
}
BENCHMARK(BM_EchoPipelined)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Pipelined(benchmark::State& state) {
    if (!Ready(state)) return;
    const int connections = static_cast<int>(state.range(0));
    const pid_t pid = TheWorld().sim.Process().Pid();
    for (auto _ : state) {
        const long ticks0 = ThreadTicks(pid, "VTRProtocolTCP1");
        const PipeResult r = Pipeline(TheWorld().sim.Ports().tcp1, connections, kPipelined,
                                      TheWorld().machineId, e2e::kCapsLine);
        const long ticks1 = ThreadTicks(pid, "VTRProtocolTCP1");
        if (ticks0 >= 0 && ticks1 >= ticks0)
            (connections == 1 ? g_cpuUs1 : g_cpuUs32) =
                static_cast<double>(ticks1 - ticks0) * 1e6 /
                static_cast<double>(::sysconf(_SC_CLK_TCK)) / static_cast<double>(kPipelined);
        (connections == 1 ? g_answered1 : g_answered32) = r.answered;
        if (!r.ok) {
            state.SkipWithError("replies lost or the connection closed");
            break;
        }
        const double rate = static_cast<double>(r.answered) / r.seconds;
        (connections == 1 ? g_rate1 : g_rate32) = rate;
        state.counters["commands_per_s"] = rate;
    }
}
BENCHMARK(BM_Pipelined)
    ->Arg(1)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void PrintFigures() {
    if (g_tcp.p50 > 0)
        std::printf("TCP1 V MACHINE_ID p50 %.1f us p99 %.1f us, echo p50 %.1f us p99 %.1f us: "
                    "ratio p50 %.2f p99 %.2f\n",
                    g_tcp.p50, g_tcp.p99, g_tcp.echoP50, g_tcp.echoP99, g_tcp.p50 / g_tcp.echoP50,
                    g_tcp.p99 / g_tcp.echoP99);
    if (g_com1.p50 > 0)
        std::printf("COM1 V MACHINE_ID p50 %.1f us p99 %.1f us, pty echo p50 %.1f us: ratio %.2f\n",
                    g_com1.p50, g_com1.p99, g_com1.echoP50, g_com1.p50 / g_com1.echoP50);
    std::printf("pipelined %d commands: echo %.0f lines/s; 1 connection %.0f/s (%ld answered), "
                "32 connections %.0f/s (%ld answered)\n",
                kPipelined, g_echoRate, g_rate1, g_answered1, g_rate32, g_answered32);
    if (g_cpuUs1 > 0)
        std::printf("port task processor time per command: 1 connection %.2f us, 32: %.2f us\n",
                    g_cpuUs1, g_cpuUs32);
    if (g_echoRate > 0 && g_rate1 > 0)
        std::printf("echo line rate / commands per second: 1 connection 1/%.0f, 32: 1/%.0f\n",
                    g_echoRate / g_rate1, g_rate32 > 0 ? g_echoRate / g_rate32 : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("N480SIM", N480SIM_PATH, 0); // an N480SIM of the caller wins
    StartEchoProcess();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintFigures();
    benchmark::Shutdown();
    return 0;
}
