#include "framework/StartupOptions.h"

#include "framework/Format.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace framework {

namespace {

constexpr int kTextLimit = 4000;

// The host has no interrupt lines: every IRQ number maps to vector 0.
uint32_t IrqToVector(uint32_t) {
    return 0;
}
uint32_t VectorToIrq(uint32_t) {
    return 0;
}

bool ReadNumber(const char* text, unsigned long& value) {
    // Without this check, empty text would read as a valid zero.
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoul reports overflow only through errno and does not clear an older error.
    errno = 0;
    // Base 0 accepts 16, 0x10 and 020 as the same number. The text "-1" wraps to the largest
    // unsigned long, which the callers' limits refuse.
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end && *end == '\0';
}

struct Parser {
    int argc;
    const char* const* argv;
    StartupOptions& opt;
    ParseResult& res;
    // Starts after the program name; both Value and the loop in ParseOptions advance it.
    int i = 1;

    void Append(const EString& text) {
        // The limit covers the whole collected text: with 3990 characters held, room is 10, and at
        // 4000 nothing more is added.
        const int room = kTextLimit - res.text.Length();
        if (room > 0) res.text += EString(text, room);
    }
    // The message goes in before the usage text so that the length limit cuts the usage first.
    void Fail(const EString& message) {
        Append(message);
        Append(UsageText(argv[0]));
        res.error = true;
        res.stop = true;
    }
    // The option's value, or the missing-value message.
    const char* Value(const char* option, const char* missing) {
        if (i + 1 >= argc) {
            Fail(FormatString(missing, option));
            return nullptr;
        }
        // The next argument is taken whatever it looks like: in "-n -w", "-w" becomes the file
        // name and the watchdog stays enabled.
        return argv[++i];
    }
    // A number above max or unreadable text leaves the field as it was and parsing goes on; only a
    // missing value is an error. With a limit of 255, "300" keeps the default. For an IRQ the
    // limit applies to the number typed, before it is mapped to a vector.
    void Bounded(const char* option, const char* missing, unsigned long max, uint32_t& field,
                 bool irq = false) {
        const char* v = Value(option, missing);
        unsigned long n = 0;
        if (v && ReadNumber(v, n) && n <= max)
            field = irq ? IrqToVector(static_cast<uint32_t>(n)) : static_cast<uint32_t>(n);
    }
    // Unlike Bounded, a value outside the allowed set is an error: "-d 4" matches none of 0, 3 and
    // 5, so the field keeps its value and parsing stops.
    void Choice(const char* option, const char* missing, const char* invalid, int& field,
                std::initializer_list<int> allowed) {
        const char* v = Value(option, missing);
        // Value has already reported the missing argument.
        if (!v) return;
        unsigned long n = 0;
        const bool number = ReadNumber(v, n);
        for (int a : allowed)
            if (number && n == static_cast<unsigned long>(a)) {
                field = a;
                return;
            }
        // The allowed list must hold two or three values, because the message prints exactly that
        // many.
        const int* a = allowed.begin();
        if (allowed.size() == 2)
            Fail(FormatString(invalid, v, a[0], a[1]));
        else
            Fail(FormatString(invalid, v, a[0], a[1], a[2]));
    }
    void One(const char* arg);
};

void Parser::One(const char* arg) {
    // Only the first character after the dash or slash counts, in either case, so "/W" and
    // "-watch" both act as "-w". The cast is needed because tolower is undefined for negative char
    // values.
    switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
    case '?':
    case 'h':
        Append(UsageText(argv[0]));
        // Help stops parsing without setting the error flag, which is how a caller tells the two
        // apart.
        res.stop = true;
        return;
    case 'u':
        Choice(arg, "Error: missing CPU type following %s\r\n",
               "Error: invalid CPU type: %s (must be %d or %d)\r\n", opt.cpuType, {0, 1});
        return;
    case 'd':
        Choice(arg, "Error: missing display device following %s\r\n",
               "Error: invalid display device: %s (must be %d, %d, or %d)\r\n", opt.displayDevice,
               {0, 3, 5});
        return;
    case 'y':
        return;
    case 'w':
        opt.watchdogEnabled = false;
        return;
    case 'n':
        if (const char* v = Value(arg, "Error: missing configuration file name following %s\r\n"))
            opt.configFile = v;
        return;
    case 'r':
        if (const char* v = Value(arg, "Error: missing resource file name following %s\r\n"))
            opt.resourceFile = v;
        return;
    case 'b':
        Bounded(arg, "Error: missing I2C interface data register I/O address following %s\r\n",
                4095, opt.i2cDataRegister);
        return;
    case 'c':
        Bounded(arg, "Error: missing I2C interface control register I/O address following %s\r\n",
                4095, opt.i2cControlRegister);
        return;
    case 'q':
        Bounded(arg, "Error: missing I2C interface IRQ number following %s\r\n", 15,
                opt.i2cInterruptVector, true);
        return;
    case 'k':
        Bounded(arg, "Error: missing keyboard IRQ number following %s\r\n", 15,
                opt.keyboardInterruptVector, true);
        return;
    case 'i':
        Bounded(arg, "Error: missing I2C interface I2C bus address following %s\r\n", 255,
                opt.i2cOwnAddress);
        return;
    case 's':
        Bounded(arg, "Error: missing keyboard/display I2C bus address following %s\r\n", 255,
                opt.displayAddress);
        return;
    case 'l':
        Bounded(arg, "Error: missing relay board I2C bus address following %s\r\n", 255,
                opt.relayBoardAddress);
        return;
    case 'v':
        Bounded(arg, "Error: missing valve board I2C bus address following %s\r\n", 255,
                opt.valveBoardAddress);
        return;
    default:
        Fail(FormatString("Error: invalid option: %s\r\n", arg));
    }
}

} // namespace

EString UsageText(const char* programName) {
    // The device numbers passed here repeat the sets accepted in Parser::One, so both places must
    // change together.
    EString page1 = FormatString(
        "Usage: %s [options]\r\n  options:\r\n    -?, -h      print usage information\r\n"
        "    -u device   specify CPU type\r\n                  %d = generic PC (default)\r\n"
        "                  %d = AR-B1320, 386SX, PC/104\r\n"
        "    -d device   specify display device\r\n"
        "                  %d = PC video display and keyboard (default)\r\n"
        "                  %d = ICA90, 8574-based I2C display\r\n"
        "                  %d = VTR \"Q\" series rear board, 8574-based I2C display\r\n"
        "    -y          run program without prompting (default: prompt before running)\r\n"
        "    -w          disable watchdog timer (default: enabled)\r\n"
        "  (type any key for next page)\r\n",
        programName ? programName : "", 0, 1, 0, 3, 5);
    // Taking the addresses from a fresh StartupOptions keeps the printed defaults equal to the
    // ones ParseOptions starts with.
    const StartupOptions defaults;
    EString page2 = FormatString(
        "    -n file     specify config. file (default: %s in current directory)\r\n"
        "    -r file     specify different resource file (default: resources in EXE file)\r\n"
        "    -b address  set I2C interface data register I/O address (default: 0x%03x)\r\n"
        "    -c address  set I2C interface control register I/O address (default: 0x%03x)\r\n"
        "    -q irq      set I2C interface IRQ number (default: IRQ%d)\r\n"
        "    -k irq      set keyboard IRQ number (0 = polling mode, default: IRQ%d)\r\n"
        "    -i address  set I2C interface I2C bus address (default: 0x%02x)\r\n"
        "    -s address  set keyboard/display I2C bus address (default: 0x%02x)\r\n"
        "    -l address  set relay board I2C bus address (default: 0x%02x)\r\n"
        "    -v address  set valve board I2C bus address (default: 0x%02x)\r\n",
        "config.bin", defaults.i2cDataRegister, defaults.i2cControlRegister,
        VectorToIrq(defaults.i2cInterruptVector), VectorToIrq(defaults.keyboardInterruptVector),
        defaults.i2cOwnAddress, defaults.displayAddress, defaults.relayBoardAddress,
        defaults.valveBoardAddress);
    return page1 + page2;
}

bool ParseOptions(int argc, const char* const* argv, StartupOptions& options, ParseResult& result) {
    // Earlier contents of both outputs are discarded, so each call starts from the defaults.
    options = StartupOptions();
    result = ParseResult();
    // The program's own path serves as the resource file until "-r" replaces it, so this must
    // follow the reset.
    if (argc > 0 && argv && argv[0]) options.resourceFile = argv[0];
    // With no arguments to walk, the defaults stand and no error is reported.
    if (argc <= 0 || !argv) return false;
    Parser p{argc, argv, options, result};
    // For "prog -b 0x300 -w", index 1 is the option, Value moves to 2 for the address, and this
    // step moves to 3 for "-w".
    for (; p.i < argc && !result.stop; ++p.i) {
        const char* arg = argv[p.i];
        // A null argument, a plain word or a lone dash ends parsing as an error. The tests run in
        // this order so that arg[1] is read only after arg[0] is known to be a dash or slash.
        if (!arg || (arg[0] != '-' && arg[0] != '/') || arg[1] == '\0') {
            p.Fail(FormatString("Error: invalid option: %s\r\n", arg ? arg : ""));
            break;
        }
        p.One(arg);
    }
    // True means that help or an error ended parsing; options handled before that point keep their
    // new values.
    return result.stop;
}

} // namespace framework
