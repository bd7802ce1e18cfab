// The front panel of the booted program driven from a remote port: one key
// per "/ K n NODISP", the two display rows read back with "/ K DISP", and the
// reply texts without their prefix ("K  352:21:07  0000  ").
#pragma once

#include "HostSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

constexpr size_t kReplyPrefixLength = 20; // "K  ddd:hh:mm  0000  "

// A reply line's text after its prefix (a shorter line as it is).
inline std::string Text(const std::string& line) {
    return line.size() > kReplyPrefixLength ? line.substr(kReplyPrefixLength) : line;
}

inline std::vector<std::string> Texts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        out.push_back(Text(l));
    return out;
}

// True when a line holds `text`.
inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The texts of the reply to `line`.
inline std::vector<std::string> Say(LineStream& host, const std::string& line) {
    return Texts(Ask(host, line));
}

// Asks until a reply line holds `text`; false after `limit`.
inline bool ReplyHolds(LineStream& host, const std::string& line, const std::string& text,
                       Ms limit = Ms(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const std::string& reply : Ask(host, line))
            if (reply.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(Ms(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Reads lines until one holds `text` (each read waiting at most a second);
// false after `limit`.
inline bool ReadUntil(LineStream& client, const std::string& text, Ms limit = Ms(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline)
        if (client.ReadLine(line, Ms(1000)) && line.find(text) != std::string::npos) return true;
    return false;
}

// Reads lines until one holds `text` (or `limit` of silence); its text, or
// "<none>".
inline std::string AwaitLine(LineStream& host, const std::string& text, Ms limit = Ms(20000)) {
    std::string line;
    while (host.ReadLine(line, limit))
        if (line.find(text) != std::string::npos) return Text(line);
    return "<none>";
}

// The two display rows.
inline std::vector<std::string> Display(LineStream& host) {
    return Say(host, "/ K DISP");
}

// Presses `key` without reading the display back.
inline void PressKey(LineStream& host, int key) {
    Ask(host, "/ K " + std::to_string(key) + " NODISP");
}

// Waits until display row `row` holds `text` (at most `limit`); the row as
// last read.
inline std::string WaitFor(LineStream& host, int row, const std::string& text,
                           Ms limit = Ms(20000)) {
    std::string now;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const std::vector<std::string> rows = Display(host);
        now = rows.size() == 2 ? rows[static_cast<size_t>(row)] : "";
        if (now.find(text) != std::string::npos) return now;
        std::this_thread::sleep_for(Ms(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

// The key labelled `label` on the key row (-1 when none).
inline int KeyOf(LineStream& host, const std::string& label) {
    const std::vector<std::string> rows = Display(host);
    if (rows.size() != 2) return -1;
    for (int k = 0; k < 8; ++k) {
        std::string l = rows[1].substr(static_cast<size_t>(k) * 5, 5);
        l.erase(0, l.find_first_not_of(' '));
        l.erase(l.find_last_not_of(' ') + 1);
        if (l == label) return k;
    }
    return -1;
}

// The keys that enter a three-digit access code at a prompt starting at 0,
// each digit's key stepped, with the prompt shown after each press
// ("ENTER PASSWORD:1", ":10", ...).
inline std::vector<std::pair<int, std::string>> CodeKeys(const std::string& code) {
    std::vector<std::pair<int, std::string>> keys;
    std::string shown = "000";
    for (size_t digit = 0; digit < 3; ++digit)
        for (int i = 0; i < code[digit] - '0'; ++i) {
            ++shown[digit];
            const size_t first = shown.find_first_not_of('0');
            keys.emplace_back(static_cast<int>(digit),
                              "ENTER PASSWORD:" +
                                  shown.substr(first == std::string::npos ? 2 : first));
        }
    return keys;
}

// A fixture's front panel on the port PanelHost() names: Key presses a key
// and expects `then` on row `row` within the wait of WaitFor.
class PanelKeys {
protected:
    virtual ~PanelKeys() = default;
    virtual LineStream& PanelHost() = 0;

    std::vector<std::string> Display() { return e2e::Display(PanelHost()); }
    std::string WaitFor(int row, const std::string& text) {
        return e2e::WaitFor(PanelHost(), row, text);
    }
    // Presses `key`, then waits for `then` on row `row`.
    void Key(int key, int row, const std::string& then) {
        PressKey(PanelHost(), key);
        EXPECT_NE(WaitFor(row, then).find(then), std::string::npos) << "after key " << key;
    }
    int KeyOf(const std::string& label) { return e2e::KeyOf(PanelHost(), label); }
};

} // namespace e2e
