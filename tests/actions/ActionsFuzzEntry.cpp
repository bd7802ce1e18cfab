/*
 * Feeds arbitrary bytes to the upload parser, the command parser and the sequence record, and then
 * prints or stores whatever came out. One World, built at the first call, holds the few modules
 * these need and is shared by the three entries for the life of the process. The text and command
 * entries succeed by not crashing; the record entry also aborts when a stored image does not load
 * back to itself. Sequences loaded by the record entry go into the world's own list, so they can
 * outlast the input that brought them.
 */
#include "ActionsFuzzEntry.h"

#include "actions/ActionModule.h"
#include "actions/ScriptParser.h"
#include "actions/SequenceList.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/TextStrings.h"
#include "remote/ECommandToken.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenVocabulary.h"
#include "status/StatusFlag.h"
#include "tests/support/ResourceSources.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace actionsfuzz {

using namespace actions;

namespace {

// The parts the parsers and the record need: framework, kernel, texts,
// the vocabulary, the action types, gas names and units.
struct World {
    framework::ModuleOwner<frontpanel::messages::TextTable> textTable{
        frontpanel::messages::TextsSlot()};
    framework::ModuleOwner<framework::NamedObjectList> flagList{status::StatusFlagListSlot()};
    World() {
        // The object framework and the kernel come first, then the texts and the token vocabulary,
        // then the action classes and the module. The resolvers come last, as they take the
        // address of the module's type list.
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        std::vector<uint8_t> texts = testsupport::BuiltSection("text_strings.txt");
        framework::MemoryArchive textArchive(texts);
        frontpanel::messages::LoadTextStrings(textTable, textArchive);
        status::InitStatusFlagList(flagList);
        remote::RegisterCommandTokenClass();
        std::vector<uint8_t> keywords = testsupport::BuiltSection("keyword_tokens.txt");
        std::vector<uint8_t> operators = testsupport::BuiltSection("operator_tokens.txt");
        framework::MemoryArchive k(keywords), o(operators);
        vocabulary.LoadKeywords(k);
        vocabulary.LoadOperators(o);
        RegisterActionClasses();
        module = std::make_unique<ActionModule>(ActionServices{});
        ActionModuleSlot().Install(module.get()); // the world keeps it
        // The first element spells out the pair type, which the bare braces after it take over.
        for (auto [name, id] : {std::pair{"ZERO", 100}, {"O3", 101}, {"NO", 103}, {"NO2", 104}})
            gases.Append(new framework::NamedObject(name, static_cast<uint16_t>(id)));
        for (auto [name, id] : {std::pair{"PPB", 200}, {"PPM", 201}, {"UGM", 202}})
            units.Append(new framework::NamedObject(name, static_cast<uint16_t>(id)));
        resolvers.Register(remote::NameKind::Action,
                           remote::ListResolver(&module->Types(), remote::tok::kActionKeyword));
        resolvers.Register(remote::NameKind::GasName,
                           remote::ListResolver(&gases, remote::tok::kGasName));
        resolvers.Register(remote::NameKind::GasUnit,
                           remote::ListResolver(&units, remote::tok::kGasUnit));
    }

    remote::TokenVocabulary vocabulary;
    remote::NameResolvers resolvers;
    framework::NamedObjectList gases, units;
    std::unique_ptr<ActionModule> module;
};

World& TheWorld() {
    static World* world = new World(); // lives for the process, as the fuzzer runs
    return *world;
}

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() < 400; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

// The returned texts are dropped on purpose: the calls are made only to run the formatting code,
// in four flag combinations and for the value kinds 0 to 2.
void DescribeAll(const BasicAction& a) {
    for (uint32_t flags : {0u, framework::fmtflags::kForcePrimary, framework::fmtflags::kRemoteForm,
                           framework::fmtflags::kRemoteForm | kScriptForm})
        a.Describe(flags);
    for (int kind = 0; kind < 3; ++kind)
        a.ValueText(kind, framework::fmtflags::kActualValues);
}

} // namespace

void FuzzUpload(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    LineTokens t(Lines(data, size), &w.vocabulary, &w.resolvers);
    t.Next();
    UploadResult r = ParseUpload(t);
    // The parsed sequences belong to `r` and go with it; they are not applied to the module's
    // list.
    for (const std::unique_ptr<Sequence>& s : r.sequences) {
        s->PrintText(framework::fmtflags::kRemoteForm);
        s->PrintText(framework::fmtflags::kForcePrimary);
        s->Describe(0);
    }
}

void FuzzCommand(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    std::string line(reinterpret_cast<const char*>(data), size);
    // The whole input is a single line here, with any LF left inside it.
    LineTokens t({line}, &w.vocabulary, &w.resolvers, false);
    t.Next();
    for (bool dual : {false, true}) {
        ParsedAction a = ParseAction(t, ActionContext::Command, dual, origin::kRemote);
        if (a.action) DescribeAll(*a.action);
    }
    // The same bytes once more, now split into lines and read as a step of a sequence with a local
    // origin.
    LineTokens steps(Lines(data, size), &w.vocabulary, &w.resolvers);
    steps.Next();
    ParsedAction s = ParseAction(steps, ActionContext::Step, false, origin::kLocal);
    if (s.action) DescribeAll(*s.action);
}

void FuzzRecord(const uint8_t* data, size_t size) {
    SequenceList& list = TheWorld().module->Sequences();
    framework::MemoryArchive in(std::vector<uint8_t>(data, data + size));
    // The result is not looked at: whatever the list holds after a refused or partly read image
    // must survive the round trip too.
    list.LoadFrom(in);
    framework::MemoryArchive once;
    list.StoreTo(once);
    framework::MemoryArchive back(once.Bytes());
    list.LoadFrom(back);
    framework::MemoryArchive twice;
    list.StoreTo(twice);
    // The two stored images are compared with each other and not with the input, which need not be
    // in the form StoreTo() writes. abort() makes a difference count as a crash for the fuzzer,
    // and as a wrong exit in the unit test's child process.
    if (once.Bytes() != twice.Bytes()) std::abort(); // what loaded must load the same again
    for (Sequence* s : list.Members<Sequence>())
        s->PrintText(framework::fmtflags::kRemoteForm);
}

} // namespace actionsfuzz
