// n480sim: the calibrator's instrument software on a Linux host.

#include "framework/Boot.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "host/Assembly.h"
#include "host/HostOptions.h"
#include "host/WindowLoader.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/HostProcess.h"
#include "platform/Thread.h"
#include "platform/Tone.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

void PrintOut(const framework::EString& text) {
    std::fwrite(text.c_str(), 1, static_cast<size_t>(text.Length()), stdout);
    std::fflush(stdout);
}

// Parses both option layers; returns an exit code, or -1 to boot.
int ParseCommandLine(const std::vector<std::string>& args, host::HostOptions& host,
                     framework::StartupOptions& options) {
    const host::HostParse hp = host::ParseHostOptions(args, host);
    // Errors are tested before help, so a bad option wins over --help.
    if (!hp.ok) {
        std::fprintf(stderr, "n480sim: %s\n", hp.error.c_str());
        return 2;
    }
    if (host.help) {
        std::fputs(host::HostUsageText().c_str(), stdout);
        PrintOut(framework::UsageText(args[0].c_str()));
        return 0;
    }
    std::vector<const char*> argv;
    for (const std::string& a : host.instrumentArgs)
        argv.push_back(a.c_str());
    framework::ParseResult result;
    // True means there is nothing to boot: the parser's text is printed and the exit code is 2 for
    // an error, 0 otherwise.
    if (framework::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, result)) {
        PrintOut(result.text);
        return result.error ? 2 : 0;
    }
    return -1;
}

// Runs the front-panel window on this thread until it closes or the run ends
// (signal, reset); returns the event that ended the run. Without a loadable
// window module the run goes on headless.
platform::HostEvent RunWindow(host::Assembly& assembly, int& argc, char** argv) {
    std::string why;
    const window::WindowModuleEntry* window = host::LoadWindowModule(why);
    if (window == nullptr) {
        if (!why.empty())
            std::fprintf(stderr, "n480sim: %s; running without the window\n", why.c_str());
        return platform::WaitHostEvent();
    }
    // The waiter thread writes this, so it may be read here only after join.
    platform::HostEvent event;
    // Two endings meet here. If the host event comes first, close makes run return; if the user
    // closes the window first, RequestTerminate below supplies the event this thread is waiting
    // for. Without that request, join would go on waiting.
    std::thread waiter([&event, window] {
        platform::NameCallingThread("host events");
        event = platform::WaitHostEvent();
        window->close();
    });
    window::WindowHooks hooks;
    hooks.display = assembly.Display();
    hooks.keySink = [&assembly](uint16_t code) { assembly.PostKey(code); };
    hooks.lamps = [](host::LampRecord* records, int max) {
        std::string names[8];
        int states[8];
        // The local arrays hold eight lamps, so a larger max is cut to 8 while a max of 3 stays 3.
        const int n = host::Assembly::Lamps(names, states, max < 8 ? max : 8);
        for (int i = 0; i < n; ++i)
            records[i] = host::LampRecord{names[i], states[i]};
        return n;
    };
    hooks.tasks = &host::KernelTaskRows;
    hooks.setTonePlayer = [](platform::TonePlayer player) {
        platform::SetTonePlayer(std::move(player));
    };
    if (window->run(argc, argv, hooks) == window::WindowExit::Closed) platform::RequestTerminate();
    waiter.join();
    return event;
}

bool WindowWanted(const host::HostOptions& host) {
    return !host.headless && platform::DisplayAvailable();
}

// Makes one complete run: boot, wait for the ending event, shut down, then exit or restart. The
// assembly lives to the end of the function because the shutdown hooks use its members.
int RunOnce(const host::HostOptions& host, const std::vector<std::string>& args, int& argc,
            char** argv) {
    host::Assembly assembly(host);
    platform::HostEvent event;
    try {
        framework::boot::StartKernel(assembly.Plan());
        event = WindowWanted(host) ? RunWindow(assembly, argc, argv) : platform::WaitHostEvent();
    } catch (...) {
        // Whatever went wrong, the volumes are still flushed and closed.
        std::fprintf(stderr, "n480sim: unexpected failure; shutting down\n");
        event = platform::HostEvent{};
    }
    try {
        // Runs after a failed boot as well as after a normal end. Its own try block turns an
        // exception here into exit code 1, with no restart.
        framework::boot::ShutdownEntry();
    } catch (...) {
        std::fprintf(stderr, "n480sim: failure during shutdown\n");
        return 1;
    }
    // Terminate ends the program with 0; any other kind restarts it or, with --no-restart, returns
    // the event's code.
    if (event.kind == platform::HostEvent::Kind::Terminate) return 0;
    if (host.noRestart) return event.code;
    // A successful re-exec replaces the process without flushing stdio, so pending output is
    // written first; the lines after ReexecSelf are reached only if it fails.
    std::fflush(stdout);
    platform::ReexecSelf(args);
    std::fprintf(stderr, "n480sim: restart failed; exiting\n");
    return event.code;
}

} // namespace

int main(int argc, char** argv) {
    platform::PrepareProcessSignals();
    std::vector<std::string> args(argv, argv + argc);
    // argc can be 0, and args[0] is read below for the usage text and the resource file.
    if (args.empty()) args.push_back("n480sim");

    host::HostOptions host;
    framework::StartupOptions options;
    const int early = ParseCommandLine(args, host, options);
    if (early >= 0) return early;

    // The change comes before the kernel starts, because config.bin and data.bin are looked for in
    // the current directory.
    if (!host.workdir.empty() && !platform::ChangeDirectory(host.workdir)) {
        std::fprintf(stderr, "n480sim: cannot change to directory %s (--workdir)\n",
                     host.workdir.c_str());
        return 2;
    }
    platform::SetTimeScale(host.timeScale);
    platform::EnableDebugOutput(host.debug);

    // Without -r the resources come from the program file itself.
    if (options.resourceFile == args[0].c_str())
        options.resourceFile = platform::ProgramPath().c_str();
    options.dataSize = 0x40000;
    framework::boot::SetOptions(options);
    return RunOnce(host, args, argc, argv);
}
