/*
 * Gives the non-ASCII characters of a text keys on the X server. The text is decoded to code
 * points, each is paired with its other case, and a pair not yet in the keyboard map goes on the
 * next key without symbols. The map is read once and its local copy updated with each change, so
 * later characters see the keys already taken.
 */
#include "keyboard.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace orva::e2e {
namespace {

std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: ґ is D2 91, so len is 2, the mask 0x1F leaves 0x12, and
        // the six bits 0x11 of the next byte make it 0x491.
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Lower and upper case of a Cyrillic letter; other characters stand alone.
std::pair<char32_t, char32_t> case_pair(char32_t c) {
    if (c == U'Ґ' || c == U'ґ') {
        return {U'ґ', U'Ґ'};
    }
    // Capitals here sit 0x50 below their small letters, as Є 0x404 and є 0x454; in the next block
    // the gap is 0x20.
    if (c >= 0x400 && c < 0x410) {
        return {c + 0x50, c};
    }
    if (c >= 0x410 && c < 0x430) {
        return {c + 0x20, c};
    }
    if (c >= 0x430 && c < 0x450) {
        return {c, c - 0x20};
    }
    if (c >= 0x450 && c < 0x460) {
        return {c, c - 0x50};
    }
    return {c, c};
}

KeySym keysym(char32_t c) {
    return static_cast<KeySym>(0x01000000 | c);
}

}  // namespace

void map_keys(XServer& x, const std::string& utf8) {
    Display* d = x.display();
    int low = 0, high = 0, per_code = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, low, high - low + 1, &per_code);
    if (!map) {
        throw std::runtime_error("cannot read the keyboard map");
    }
    const auto mapped = [&](KeySym sym) {
        return std::find(map, map + (high - low + 1) * per_code, sym) !=
               map + (high - low + 1) * per_code;
    };
    // A key that carries no symbol at all.
    const auto empty = [&](int code) {
        const KeySym* syms = map + (code - low) * per_code;
        return std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; });
    };
    int code = low;
    for (char32_t c : code_points(utf8)) {
        if (c < 0x80) {
            continue;
        }
        const auto [lower, upper] = case_pair(c);
        if (mapped(keysym(lower)) || mapped(keysym(upper))) {
            continue;
        }
        while (code <= high && !empty(code)) {
            ++code;
        }
        if (code > high) {
            XFree(map);
            throw std::runtime_error("no free key left for " + utf8);
        }
        std::vector<KeySym> syms(per_code, NoSymbol);
        syms[0] = keysym(lower);
        if (per_code > 1) {
            syms[1] = keysym(upper);
        }
        XChangeKeyboardMapping(d, code, per_code, syms.data(), 1);
        // The request above changes only the server's map; without this copy a repeated letter
        // would take a second key.
        std::copy(syms.begin(), syms.end(), map + (code - low) * per_code);
    }
    XFree(map);
    // Xlib buffers requests, so wait until the server has handled them before anything is typed.
    XSync(d, False);
}

}  // namespace orva::e2e
