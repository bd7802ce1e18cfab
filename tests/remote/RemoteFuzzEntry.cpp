/*
 * Feeds arbitrary bytes to a complete protocol on a fake port, looking for input that crashes it
 * or makes it run on. A World builds the framework, the setup variables, the vocabulary and the
 * protocol once. Each Run then sets the port mode, queues its chunks on the device, drives the
 * loop until it reports no more work and passes the same bytes to the tokenizer. Replies are
 * discarded and nothing is compared. The World outlives a single Run, so state such as the
 * device's client counter carries over between inputs.
 */
#include "RemoteFuzzEntry.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "io/serial/SerialChannel.h"
#include "io/serial/SerialDevice.h"
#include "remote/ClientTaggedDevice.h"
#include "remote/CommandTable.h"
#include "remote/ECommandToken.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenVocabulary.h"
#include "remote/VTRProtocol.h"
#include "settings/Settings.h"
#include "settings/ValueStore.h"
#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace remotetest {

using namespace remote;

namespace {

std::vector<uint8_t> Section(const char* file) {
    std::ifstream in(std::string(N480_RESOURCE_DIR) + "/" + file);
    std::stringstream source;
    source << in.rdbuf();
    resbuild::Diagnostics diag(file);
    resbuild::Section section;
    // Aborting stops the run at once, since without its tables the fuzzing would exercise little.
    if (!resbuild::BuildSection(source.str(), diag, section)) std::abort();
    return section.data;
}

// Reads hand out the queued chunks, then nothing; writes are dropped.
class ChunkDevice : public io::SerialDevice, public ClientTaggedDevice {
public:
    ChunkDevice() : io::SerialDevice("FuzzDevice", 0) {}
    void Push(std::string bytes) { chunks_.push_back(std::move(bytes)); }
    int Read(char* buffer, int count, int) override {
        if (chunks_.empty() || count <= 0) return 0;
        const std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        // Counting up per chunk makes the sender rotate through clients 1, 2, 0, 1 and so on.
        ++client_;
        const int n = std::min(count, static_cast<int>(chunk.size()));
        std::copy_n(chunk.data(), n, buffer);
        return n;
    }
    int Write(const char*, int count) override { return count; }
    uint32_t LastReadClient() const override { return client_ % 3; }
    // Client 2 counts as gone, so one chunk in three comes from a sender that can no longer be
    // answered; WriteTo then returns 0.
    bool IsClientConnected(uint32_t client) const override { return client != 2; }
    int WriteTo(uint32_t client, const char*, int count) override {
        return IsClientConnected(client) ? count : 0;
    }
    void HoldClient(uint32_t, uint32_t) override {}

private:
    std::deque<std::string> chunks_;
    uint32_t client_ = 0;
};

} // namespace

// Members are destroyed in reverse order, so the protocol goes before the channel, device, tables
// and vocabulary it points to.
struct FuzzSession::World {
    framework::ModuleOwner<settings::SetupVariableList> variables{settings::VariablesSlot()};
    World() {
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        framework::MemoryArchive definitions(Section("setup_variables.txt"));
        settings::InitSetupVariables(variables, definitions,
                                     std::make_unique<settings::MemoryValueStore>());
        // The token class has to be registered before the two sections below are loaded.
        RegisterCommandTokenClass();
        framework::MemoryArchive operators(Section("operator_tokens.txt"));
        framework::MemoryArchive keywords(Section("keyword_tokens.txt"));
        vocabulary.LoadOperators(operators);
        vocabulary.LoadKeywords(keywords);
        RegisterSetupVariableResolver(resolvers);
        // A family that reads its whole line, as the real ones do.
        commands.Register(tok::kV, [](VTRProtocol& p) {
            if (!p.Addressed()) return;
            // The bound ends the handler even if the stream never reports an end.
            for (int i = 0; i < 400; ++i) {
                const int code = p.Tokens().Code();
                if (code == tok::kEndOfLine || code == tok::kUnrecognized) break;
                p.Tokens().Next();
            }
            p.Reply('V', p.Tokens().Text(), VTRProtocol::Suppress::WhenQuiet);
        });
        protocol = std::make_unique<VTRProtocol>(
            "VTRProtocolFuzz", 121, channel,
            VTRProtocol::Services{&vocabulary, &resolvers, &commands});
        // The source returns the current port, so a new mode takes effect only with the next
        // ApplyPortSettings.
        protocol->SetPortSettingsSource([this] { return port; });
    }

    TokenVocabulary vocabulary;
    NameResolvers resolvers;
    CommandTable commands;
    ChunkDevice device;
    io::SerialChannel channel{"FUZZ", 1, &device};
    std::unique_ptr<VTRProtocol> protocol;
    PortSettings port;
};

namespace {

using World = FuzzSession::World;

// A new stream for each hint keeps the state of one pass out of the next. The text is passed with
// its length, so zero bytes do not end it.
void TokenizeAll(World& w, const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int hint = 100; hint <= 104; ++hint) {
        VTRTokenStream tokens(nullptr, &w.vocabulary, &w.resolvers, Tokenizer::kMaxLineSize);
        tokens.SetLine(text);
        for (int i = 0; i < 2000; ++i) {
            const int code = tokens.Scan(hint);
            if (code == tok::kEndOfLine || code == tok::kUnrecognized) break;
        }
    }
}

} // namespace

FuzzSession::FuzzSession() : world_(std::make_unique<World>()) {}

FuzzSession::~FuzzSession() {
    // Left to the member's own destructor, the World would go only after this body, when kernel
    // and object framework are already shut down.
    world_.reset(); // the setup variables last of all
    framework::kernel::StopKernel(0);
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
}

void FuzzSession::Run(const uint8_t* data, size_t size) {
    World& w = *world_;
    if (size == 0) return;
    const uint8_t control = data[0];
    // For example, a control byte of 0x05 gives security and quiet without a prompt, and 0x08 only
    // turns on the echo.
    w.port.mode =
        static_cast<uint16_t>((control & 1 ? mode::kSecurity : 0) |
                              (control & 2 ? mode::kPrompt : 0) | (control & 4 ? mode::kQuiet : 0));
    w.protocol->ApplyPortSettings();
    w.protocol->Tokens().SetDebugEcho((control & 8) != 0);
    size_t at = 1;
    while (at < size) {
        // The length is cut to what is left. For the bytes 05 03 41 42 43, at is 1 and the length
        // min(3, 5 - 1 - 1) = 3, so "ABC" is queued and at becomes 5, the end. Since at is below
        // size, the subtraction cannot wrap.
        const size_t length = std::min<size_t>(data[at] % 250, size - at - 1);
        w.device.Push(std::string(reinterpret_cast<const char*>(data + at + 1), length));
        at += 1 + length;
    }
    for (int i = 0; i < 100000 && w.protocol->RunOnce(); ++i) {
    }
    TokenizeAll(w, data, size);
}

void FuzzProtocolInput(const uint8_t* data, size_t size) {
    // Built on the first call and never deleted, so no teardown runs at process exit.
    static FuzzSession* session = new FuzzSession(); // for the whole fuzzing run
    session->Run(data, size);
}

} // namespace remotetest
