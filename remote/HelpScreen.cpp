/*
 * Builds the remote protocol's fixed replies: a help screen, one line at a time, and two reply
 * lines that end in a checksum. HelpLine maps an index to the rule, the title or a table row, and
 * WriteHelpScreen walks the indexes in order and adds the line ends. IdentityLine and
 * CapabilitiesLine format their text first and then append its ByteSum in hex, so the sum follows
 * a changed text by itself. Nothing is kept between calls.
 */
#include "remote/HelpScreen.h"

#include "framework/Format.h"
#include "framework/TextOutput.h"
#include "ids/TextStrings.h"

namespace remote {

namespace {

// These are text ids, not strings; the format calls below put the text in through %T.
constexpr uint16_t kTitleText = ids::text::kProductName;
constexpr uint16_t kRevisionText = ids::text::kSoftwareRev;
constexpr uint16_t kProductText = ids::text::kModelName;
constexpr uint16_t kPartNumberText = ids::text::kPartNumberDigits;
constexpr uint16_t kVersionText = ids::text::kVersion;
// Both the quoted text and the sum in CapabilitiesLine come from this constant, so a changed
// letter needs no second edit here.
constexpr const char* kCapabilities = "acACkxpsuB";

// Rows come out exactly as written, in this order. Nothing checks their width, so pad a new row to
// kHelpWidth by hand, counting an escaped quote as one character.
constexpr const char* kFixedLines[] = {
    "|--------------------------------------------------------------------|",
    "| TERMINAL MODE KEYS                                                 |",
    "|     BS      Backspace                                              |",
    "|     ESC     Abort line                                             |",
    "|     CR      Execute command                                        |",
    "|     Ctrl-C  Switch to computer mode                                |",
    "| COMPUTER MODE KEYS                                                 |",
    "|     LF      Execute command                                        |",
    "|     Ctrl-T  Switch to terminal mode                                |",
    "| COMMMANDS                                                          |",
    "|     ? | HELP [id]                       (Display this help screen) |",
    "|     LOGON [id] password       (Establish connection to instrument) |",
    "|     LOGOFF [id]               (Terminate connection to instrument) |",
    "|     T [id] SET ALL|name|hexmask                    (Display tests) |",
    "|     T [id] LIST [ALL|name|hexmask] [NAMES|HEX]       (Print tests) |",
    "|     T [id] name                                (Print single test) |",
    "|     T [id] CLEAR ALL|name|hexmask                  (Disable tests) |",
    "|     W [id] SET ALL|name|hexmask                 (Display warnings) |",
    "|     W [id] LIST [ALL|name|hexmask] [NAMES|HEX]    (Print warnings) |",
    "|     W [id] name                             (Clear single warning) |",
    "|     W [id] CLEAR ALL|name|hexmask                 (Clear warnings) |",
    "|     C [id] GENERATE ZERO [options]             (Generate zero air) |",
    "|     C [id] GENERATE conc units gas [options]      (Generate conc.) |",
    "|     C [id] GPT|GPTPS noConc noUnits o3Conc o3Units [options]       |",
    "|                                       (Generate GPT or GPT-preset) |",
    "|     C [id] PURGE                                  (Generate purge) |",
    "|     C [id] STANDBY      (Stop gen. or seq. and go to standby mode) |",
    "|     C [id] EXECSEQ \"name\" [options]  (Execute predefined sequence) |",
    "|     C [id] MANUAL calGas calFlow dilFlow OFF|CONST|REF|BENCH       |",
    "|            [O3 mV|PPB] [options]   (Generate manual concentration) |",
    "|     C [id] SETCCOUTPUT \"pattern\"     (Set contact closure outputs) |",
    "|     C [id] PRINT [\"name\"|SCRIPT]    (Print one or all sequence(s)) |",
    "|     D [id] LIST [\"pattern\"]                    (Print I/O signals) |",
    "|     D [id] name[=value]                (Examine or set I/O signal) |",
    "|     D [id] LIST NAMES        (Print names of all diagnostic tests) |",
    "|     D [id] ENTER name                    (Execute diagnostic test) |",
    "|     D [id] EXIT                             (Exit diagnostic test) |",
    "|     D [id] RESET [DATA] [CONFIG] [exitcode]     (Reset instrument) |",
    "|     V [id] LIST [\"pattern\"]                (Print setup variables) |",
    "|     V [id] name[=value [warn_low [warn_high]]]   (Modify variable) |",
    "|     V [id] name=\"value\"               (Modify enumerated variable) |",
    "|     V [id] CONFIG                 (Print instrument configuration) |",
    "|     V [id] MAINT ON|OFF              (Enter/exit maintenance mode) |",
    "|     V [id] MODE                    (Print current instrument mode) |",
    "|     V [id] CURR_TIME[=HH:MM]           (Print/set instrument time) |",
    "|     V [id] CURR_DATE[=MM/DD/YYYY]      (Print/set instrument date) |",
    "| GENERATE OPTIONS                    (Multiple options may be used) |",
    "|     SELOUTPUT \"A\" | \"B\"    (Select output A or B, quotes required) |",
    "|     Total flow rate in LPM      (Specify as a number, such as 1.1) |",
    "----------------------------------------------------------------------",
};
constexpr int kFixedCount = static_cast<int>(sizeof kFixedLines / sizeof kFixedLines[0]);
// The two extra lines are the rule and the title: 50 + 2 = 52. A row added or removed without
// changing kHelpLineCount stops the build here; otherwise HelpLine would drop the last row or read
// past the table.
static_assert(kFixedCount + 2 == kHelpLineCount);

framework::EString TitleLine() {
    framework::EString title;
    // Each %T takes two arguments, a text id and the 0u after it, so the two must be added or
    // removed together.
    framework::Format(title, "%T, %T, Help Screen", kTitleText, 0u, kRevisionText, 0u);
    // The field of 68 and the two bars make 70, which is kHelpWidth.
    return framework::FormatString("|%^68S|", title);
}

} // namespace

framework::EString HelpLine(int index) {
    if (index == 0) return framework::EString('-', kHelpWidth);
    if (index == 1) return TitleLine();
    // Indexes 0 and 1 have returned by now, so the first test catches negative values; both tests
    // guard the table access below.
    if (index < 2 || index >= kHelpLineCount) return framework::EString();
    return framework::EString(kFixedLines[index - 2]);
}

// The line end is joined to the text before the call, so both go out in the same write.
void WriteHelpScreen(framework::TextOutput& out) {
    for (int i = 0; i < kHelpLineCount; ++i)
        out.WriteText(HelpLine(i) + "\r\n");
}

uint8_t ByteSum(const framework::EString& text) {
    // Unsigned arithmetic wraps at a multiple of 256, so the low byte stays right however long the
    // text is. An empty text gives 0.
    unsigned sum = 0;
    for (int i = 0; i < text.Length(); ++i)
        sum += static_cast<unsigned char>(text.CharAt(i));
    // Keeps the sum modulo 256: the capability letters add up to 965, and 965 - 3 * 256 = 197, or
    // 0xc5.
    return static_cast<uint8_t>(sum);
}

framework::EString IdentityLine(const framework::EString& serialNumber) {
    // A name before :: is looked up among namespaces and types, not variables, so this local does
    // not hide the namespace in the statements below.
    const framework::EString framework = framework::VersionText();
    const framework::EString body =
        framework::FormatString("[\"%T\",\"%T\",\"%S\",\"%T\",\"%S\"]", kProductText, 0u,
                                kPartNumberText, 0u, serialNumber, kVersionText, 0u, framework);
    // The sum covers the body from bracket to bracket, quotes included, but not the comma, the sum
    // itself or the line end.
    return body + framework::FormatString(",%#04x\r\n", static_cast<unsigned>(ByteSum(body)));
}

framework::EString CapabilitiesLine() {
    const framework::EString letters(kCapabilities);
    // Unlike in the identity line, the quotes are left out of the sum: it covers the bare letters.
    return framework::FormatString("\"%s\",%#04x\r\n", kCapabilities,
                                   static_cast<unsigned>(ByteSum(letters)));
}

} // namespace remote
