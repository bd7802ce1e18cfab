// n480_panel_demo: the front-panel window with a sample screen, for a look
// at the artwork or a screenshot (--screenshot FILE, best offscreen).

#include "frontpanel/display/EANSIDisplayWindow.h"
#include "host/window/FrontPanelDialog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Write(frontpanel::EANSIDisplayWindow& display, const std::string& text) {
    display.Write(text.data(), static_cast<int>(text.size()));
}

// A generation in progress: mode, a test value, the rotating concentration
// field (one pass of its entries) and the top-level soft keys.
void WriteSampleScreen(frontpanel::EANSIDisplayWindow& display) {
    Write(display, "\x1b[40;36m\x1b[5J\x1b[2J");
    Write(display, "\x1b[0;0H\x1b[33mGENERATE  \x1b[36m");
    Write(display, "\x1b[0;10H  \x1b[36mA-CAL=0.0500 LPM  \x1b[36m");
    const char* entries[] = {
        "no=  400.0 PPB0", "NO=  399.6 PPB0", "o3=  200.0 PPB1", "O3=\x1b[5m  201.3\x1b[0m PPB1",
        "cal=0.0500 LPM2", "CAL=0.0501 LPM2", "dil= 4.950 LPM3", "DIL= 4.948 LPM3"};
    for (const char* e : entries)
        Write(display, std::string("\x1b[0;30H\x1b[0K \x1b[37;42m") + e + "\x1b[36;40m");
    Write(display, "\x1b[1;0H TEST GEN  STBY  SEQSETUP      MSG  CLR ");
}

} // namespace

int main(int argc, char** argv) {
    const char* shot = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];

    QApplication app(argc, argv);
    frontpanel::EANSIDisplayWindow display(2, 40, 10);
    window::WindowHooks hooks;
    hooks.display = &display;
    hooks.keySink = [](uint16_t code) { std::printf("key 0x%04x\n", code), std::fflush(stdout); };
    hooks.lamps = [](host::LampRecord* records, int max) {
        const host::LampRecord sample[3] = {{"ACTIVE_LED", 1}, {"AUTO_LED", 2}, {"FAULT_LED", 0}};
        const int n = max < 3 ? max : 3;
        for (int i = 0; i < n; ++i)
            records[i] = sample[i];
        return n;
    };
    window::FrontPanelDialog window(hooks);
    WriteSampleScreen(display);
    window.show();
    if (shot == nullptr) return app.exec();

    QApplication::processEvents();
    window.Tick();
    window.Tick(); // an odd tick: blinking lamp and text lit
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(shot))) {
        std::fprintf(stderr, "cannot write %s\n", shot);
        return 1;
    }
    return 0;
}
