// V: listing, examining and setting setup variables, the configuration
// description, the instrument mode and the wall clock.
#include "remote/families/FamilyHandlers.h"

#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/TextOutput.h"
#include "ids/KeywordTokens.h"
#include "io/board/Board.h"
#include "io/board/EPC_Device.h"
#include "io/serial/SerialChannel.h"
#include "platform/Clock.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "remote/families/ConfigDescription.h"
#include "settings/ReplyPrefix.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

namespace remote {

namespace families {

namespace {

namespace kw = ::ids::kw;

// The years CURR_DATE accepts, both included. Its reply prints the same two constants as limits,
// so the check and the text stay in step.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2105;
constexpr const char* kHiddenValue = "******";

using settings::SetupVariable;
using settings::SetupVariableList;

// The logon password and the front panel's access codes are never shown:
// their values are replaced by asterisks in every form V prints. Setting
// them still works.
bool IsSecret(const SetupVariable& v) {
    namespace id = settings::varid;
    // Masked printing, the masked echo and the wiping of the input line all hang on this one list.
    // A new variable that holds a code must be added here to get all three.
    switch (v.Id()) {
    case id::kRs232Pass:
    case id::kUserCode1:
    case id::kUserCode2:
    case id::kFactoryCode:
    case id::kServiceCode:
    case id::kBcalCode:
        return true;
    default:
        return false;
    }
}

// The text of a secret variable without its value. The remote form, and a variable that is not an
// integer, give just the name and the asterisks; otherwise the limits and units follow, since they
// describe the variable and not what it holds.
framework::EString SecretText(const SetupVariable& v, uint32_t flags) {
    const auto* number = dynamic_cast<const settings::IntegerVariable*>(&v);
    if ((flags & framework::fmtflags::kRemoteForm) || !number)
        return framework::FormatString("%S=%s", v.PrimaryName(), kHiddenValue);
    return framework::FormatString("%S=%s (%ld to %ld) %S", v.PrimaryName(), kHiddenValue,
                                   number->Low(), number->High(), number->Units());
}

// An ordinary variable prints itself. The line of a secret one is put together here, so its prefix
// has to be added by hand: the plain "V " in the remote form, otherwise the prefix from the
// settings.
void PrintVariable(framework::TextOutput& out, const SetupVariable& v, uint32_t flags) {
    if (!IsSecret(v)) {
        v.Print(out, flags);
        return;
    }
    framework::EString line = (flags & framework::fmtflags::kRemoteForm)
                                  ? framework::EString("V ")
                                  : settings::ReplyPrefix('V');
    line += SecretText(v, flags);
    out.WriteText(line.AppendLine());
}

// "LIST" ["pattern"] ["SCRIPT"] ["!"] ["&"], in any order; of several
// patterns the last counts. Any other token cancels the listing.
void List(VTRProtocol& protocol, SetupVariableList& list) {
    // The whole line is read before anything is printed, so a wrong token at its end still cancels
    // the listing without partial output.
    framework::EString pattern;
    uint32_t flags = 0;
    uint32_t levels = 0;
    for (int code = protocol.Tokens().Next(); code != tok::kEndOfLine;
         code = protocol.Tokens().Next()) {
        if (code == tok::kString)
            pattern = protocol.Tokens().Text();
        else if (code == kw::kScript)
            flags |= framework::fmtflags::kRemoteForm;
        else if (code == tok::kBang)
            levels |= SetupVariableList::kShowAdvanced;
        else if (code == tok::kAmpersand)
            levels |= SetupVariableList::kShowFactory;
        else
            return;
    }
    // The collected level bits are turned into the highest level the iterator lets through. The
    // SCRIPT flag does not affect which variables are chosen; it goes to PrintVariable and changes
    // just the form of the lines.
    framework::NamedObjectIterator it(&list, pattern, SetupVariableList::MaxLevel(levels),
                                      framework::fmtflags::kForcePrimary);
    // The iterator hands out untyped pointers. The cast goes through RootObject first because a
    // cast from void* adjusts no address; the step down to SetupVariable then can.
    for (void* item = it.First(); item; item = it.Next())
        PrintVariable(protocol.Channel(),
                      *static_cast<SetupVariable*>(static_cast<framework::RootObject*>(item)),
                      flags);
}

// Takes the keywords ON and OFF, or a quoted text that the variable itself compares with its own
// names. Any other token leaves the variable unchanged.
bool SetBoolean(VTRProtocol& protocol, settings::BooleanVariable& v) {
    const int code = protocol.Tokens().Next();
    if (code == kw::kOn || code == kw::kOff) {
        v.SetBool(code == kw::kOn);
        return true;
    }
    return code == tok::kString && v.SetBoolByText(protocol.Tokens().Text());
}

// Value, then optionally the low and then the high warning level.
bool SetFloatWarn(VTRProtocol& protocol, settings::FloatWarnVariable& v) {
    float value = 0.0f, low = 0.0f, high = 0.0f;
    if (!NextReal(protocol, value)) return false;
    // The outcome is kept while reading goes on, because the warning levels are handled even when
    // the value is refused.
    const bool ok = v.SetFloat(value);
    // One number sets the value alone, two also set the low level, and three set both levels in
    // one call. The level setters stand to the left of "&& ok" so that they run even if ok is
    // false; swapping the operands would skip them.
    if (!NextReal(protocol, low)) return ok;
    if (!NextReal(protocol, high)) return v.SetWarnLow(low) && ok;
    return v.SetWarnBand(low, high) && ok;
}

bool SetEnum(VTRProtocol& protocol, settings::EnumVariable& v) {
    const int code = protocol.Tokens().Next();
    const int32_t id = protocol.Tokens().Integer();
    // The range is checked before the cast to 16 bits. Without it 70000 would wrap to 4464 (70000
    // - 65536) and could select an unrelated entry.
    if (code == tok::kInteger)
        return id >= 0 && id <= 0xFFFF && v.SelectPairById(static_cast<uint16_t>(id));
    return code == tok::kString && v.SelectPairByName(protocol.Tokens().Text());
}

// The value after "=", accepted by the variable's class.
bool SetValue(VTRProtocol& protocol, SetupVariable& v) {
    int32_t number = 0;
    float real = 0.0f;
    // The class ID decides the static_cast, so it must match the object's real type. A class
    // without a case here can be listed and examined but not set. The result tells whether the
    // value was taken; Variable ignores it and prints what is in force.
    switch (v.ClassId()) {
    case settings::classid::kBoolean:
        return SetBoolean(protocol, static_cast<settings::BooleanVariable&>(v));
    case settings::classid::kInteger:
        return NextInteger(protocol, number) &&
               static_cast<settings::IntegerVariable&>(v).SetInt(number);
    case settings::classid::kFloat:
        return NextReal(protocol, real) && static_cast<settings::FloatVariable&>(v).SetFloat(real);
    case settings::classid::kFloatWarn:
        return SetFloatWarn(protocol, static_cast<settings::FloatWarnVariable&>(v));
    case settings::classid::kEnum:
        return SetEnum(protocol, static_cast<settings::EnumVariable&>(v));
    case settings::classid::kString:
        return protocol.Tokens().Next() == tok::kString &&
               static_cast<settings::StringVariable&>(v).SetString(protocol.Tokens().Text());
    default:
        return false;
    }
}

// "name" or "name=value": the reply is the variable's text either way, so
// a refused value shows what is in force.
// The password's new value never reaches the debug echo, and its line is
// wiped once it was read.
void Variable(VTRProtocol& protocol, SetupVariable& v) {
    const bool secret = IsSecret(v);
    if (protocol.Tokens().Next() == tok::kEquals) {
        // The mask has to be on before SetValue, since that is where the value's tokens are read.
        // It is taken off again straight after, so that later input is echoed normally.
        protocol.Tokens().SetEchoMasked(secret);
        SetValue(protocol, v);
        protocol.Tokens().SetEchoMasked(false);
    }
    // Wiped after SetValue has read the value, and also when the line held only the name or was
    // refused. The reply needs nothing from the line, because it is printed from the variable.
    if (secret) protocol.Tokens().ScrubLine();
    PrintVariable(protocol.Channel(), v, 0);
}

void Config(VTRProtocol& protocol) {
    const framework::NamedObjectList* list = ConfigDescription();
    // No list has been built yet, or it is already gone: the command gets no reply.
    if (!list) return;
    for (const framework::NamedObject* line : list->Members<framework::NamedObject>()) {
        framework::EString text = line->Describe(framework::fmtflags::kForcePrimary);
        protocol.Channel().WriteText(text.AppendLine());
    }
}

// The instrument's wall clock only (never the host's).
void SetClock(const FamilyContext& context, const framework::DateTime& when) {
    // The host's function comes first, as it may have more to update than the clock. Then the
    // board's clock is set, and without a board the platform's wall clock takes the seconds.
    if (context.setClock)
        context.setClock(when);
    else if (io::EPC_Device* board = io::board::Board())
        board->SetClock(when);
    else
        platform::SetWallSeconds(static_cast<int64_t>(when.Seconds()));
}

// "=" integer, the separator operator, integer.
bool NextPair(VTRProtocol& protocol, int separator, int32_t& a, int32_t& b) {
    // The && operators read the tokens strictly from left to right: for 14:30 that is 14, the
    // colon, 30. At the first mismatch reading stops, and a may already be overwritten, so callers
    // use the pair only on true.
    return NextInteger(protocol, a) && protocol.Tokens().Next() == separator &&
           NextInteger(protocol, b);
}

void CurrentTime(VTRProtocol& protocol, const FamilyContext& context) {
    int32_t hour = 0, minute = 0;
    // The range test comes last, when both numbers are known to be read. A bare CURR_TIME, or a
    // refused time such as 24:00, goes straight to the reply.
    if (protocol.Tokens().Next() == tok::kEquals && NextPair(protocol, tok::kColon, hour, minute) &&
        hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
        // The date is carried over from the present moment and the seconds start at 0, so setting
        // 14:30 means 14:30:00 today.
        framework::DateTime when = framework::DateTime::Now();
        if (when.SetDateTime(when.Year(), when.Month(), when.Day(), hour, minute, 0))
            SetClock(context, when);
    }
    // Read afresh after the setting, so the reply shows the clock as it now runs and not the
    // requested time.
    const framework::DateTime now = framework::DateTime::Now();
    protocol.Reply('V', framework::FormatString(
                            "CURR_TIME=%S (00:00 to 23:59)",
                            framework::FormatString("%02d:%02d", now.Hour(), now.Minute())));
}

bool DateValid(int32_t year, int32_t month, int32_t day) {
    // The month must be checked before it indexes kDays below, which has entries for 1 to 12 only.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For 02/29/2024 this gives 28 + 1 = 29 and the day passes; for 02/29/2023 it stays 28 and the
    // day is refused.
    const int days =
        kDays[month - 1] + (month == 2 && framework::DateTime::IsLeapYear(year) ? 1 : 0);
    return day <= days;
}

void CurrentDate(VTRProtocol& protocol, const FamilyContext& context) {
    int32_t month = 0, day = 0, year = 0;
    // The order is month, day, year. NextPair reads the first two, and the second slash is read
    // here before the year.
    if (protocol.Tokens().Next() == tok::kEquals && NextPair(protocol, tok::kSlash, month, day) &&
        protocol.Tokens().Next() == tok::kSlash && NextInteger(protocol, year) &&
        DateValid(year, month, day)) {
        // The time of day is kept, the counterpart of CurrentTime, which keeps the date.
        framework::DateTime when = framework::DateTime::Now();
        if (when.SetDateTime(year, month, day, when.Hour(), when.Minute(), when.Second()))
            SetClock(context, when);
    }
    const framework::DateTime now = framework::DateTime::Now();
    const framework::EString date =
        framework::FormatString("%02d/%02d/%04d", now.Month(), now.Day(), now.Year());
    protocol.Reply('V', framework::FormatString("CURR_DATE=%S (01/01/%04d to 12/31/%04d)", date,
                                                kFirstYear, kLastYear));
}

} // namespace

// Chooses by the token after V, which the stream has already classified. A command addressed to
// another instrument gets no answer at all. The variable list may be missing: then LIST stays
// silent, while CONFIG and the clock forms still work, as they do not need it.
void VariableCommand(VTRProtocol& protocol, const FamilyContext& context,
                     const CommandTable& commands) {
    if (!protocol.Addressed()) return;
    SetupVariableList* list = settings::Variables();
    switch (protocol.Tokens().Code()) {
    case kw::kList:
        if (list) List(protocol, *list);
        return;
    case kw::kConfig:
        Config(protocol);
        return;
    case kw::kCurrTime:
        CurrentTime(protocol, context);
        return;
    case kw::kCurrDate:
        CurrentDate(protocol, context);
        return;
    case tok::kSetupVariable:
        // The token carries the object its name was resolved to; if that is not a setup variable,
        // the command is ignored.
        if (auto* v = dynamic_cast<SetupVariable*>(protocol.Tokens().Object()))
            Variable(protocol, *v);
        return;
    default:
        // MODE, and later MAINT, come from their owners.
        if (const CommandHandler form = commands.FindSubcommand(tok::kV, protocol.Tokens().Code()))
            form(protocol);
        return;
    }
}

} // namespace families

} // namespace remote
