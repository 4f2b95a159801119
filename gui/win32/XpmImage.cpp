#include "gui/win32/XpmImage.h"

#include <cctype>
#include <map>
#include <sstream>
#include <string>

#include "platform/Error.h"

namespace tw::win32 {
namespace {

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw Error("XPM line " + std::to_string(line + 1) + ": " + what);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsNone(const std::string& word) {
    if (word.size() != 4) return false;
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "none";
}

// "#RGB", "#RRGGBB" or "#RRRRGGGGBBBB": each component keeps its most significant byte.
bool ParseHexColour(const std::string& word, std::uint32_t& rgb) {
    if (word.empty() || word[0] != '#') return false;
    const std::size_t digits = word.size() - 1;
    if (digits != 3 && digits != 6 && digits != 12) return false;
    const std::size_t per = digits / 3;
    rgb = 0;
    for (std::size_t component = 0; component < 3; ++component) {
        int value = 0;
        for (std::size_t i = 0; i < per && i < 2; ++i) {
            const int d = HexDigit(word[1 + component * per + i]);
            if (d < 0) return false;
            value = value * 16 + d;
        }
        for (std::size_t i = 2; i < per; ++i)
            if (HexDigit(word[1 + component * per + i]) < 0) return false;
        if (per == 1) value *= 17;  // "#F" means 0xFF
        rgb = (rgb << 8) | static_cast<std::uint32_t>(value);
    }
    return true;
}

}  // namespace

XpmImage DecodeXpm(const char* const* xpm, std::size_t count, Rgb background) {
    if (count == 0 || !xpm[0]) Fail(0, "no values line");
    int width = 0, height = 0, colours = 0, perPixel = 0;
    {
        std::istringstream values(xpm[0]);
        if (!(values >> width >> height >> colours >> perPixel) || width <= 0 || height <= 0 ||
            colours <= 0 || perPixel <= 0)
            Fail(0, "expected \"width height colours characters-per-pixel\", found \"" + std::string(xpm[0]) + "\"");
    }
    const std::size_t needed = 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(height);
    if (count < needed)
        Fail(count - 1, "the picture needs " + std::to_string(needed) + " lines, there are " + std::to_string(count));

    const std::uint32_t backgroundRgb = (std::uint32_t{background.r} << 16) | (std::uint32_t{background.g} << 8) |
                                        std::uint32_t{background.b};
    std::map<std::string, std::uint32_t> table;
    for (int i = 0; i < colours; ++i) {
        const std::size_t line = 1 + static_cast<std::size_t>(i);
        const std::string text = xpm[line] ? xpm[line] : "";
        if (text.size() < static_cast<std::size_t>(perPixel)) Fail(line, "colour line shorter than its key");
        const std::string key = text.substr(0, static_cast<std::size_t>(perPixel));
        // Pairs of context ("c", "m", "g", "g4", "s") and value: only the colour context counts.
        std::istringstream rest(text.substr(static_cast<std::size_t>(perPixel)));
        std::string context, value, colour;
        while (rest >> context >> value)
            if (context == "c") colour = value;
        if (colour.empty()) Fail(line, "no colour (\"c\") for key \"" + key + "\"");
        std::uint32_t rgb = backgroundRgb;
        if (!IsNone(colour) && !ParseHexColour(colour, rgb))
            Fail(line, "colour \"" + colour + "\" is not #RGB, #RRGGBB, #RRRRGGGGBBBB or None");
        if (!table.emplace(key, rgb).second) Fail(line, "key \"" + key + "\" defined twice");
    }

    XpmImage image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::size_t rowLength = static_cast<std::size_t>(width) * static_cast<std::size_t>(perPixel);
    for (int y = 0; y < height; ++y) {
        const std::size_t line = 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(y);
        const std::string row = xpm[line] ? xpm[line] : "";
        if (row.size() < rowLength)
            Fail(line, "row of " + std::to_string(row.size()) + " characters, " + std::to_string(rowLength) + " needed");
        for (std::size_t x = 0; x < rowLength; x += static_cast<std::size_t>(perPixel)) {
            const auto found = table.find(row.substr(x, static_cast<std::size_t>(perPixel)));
            if (found == table.end()) Fail(line, "pixel key \"" + row.substr(x, static_cast<std::size_t>(perPixel)) + "\" not in the colour table");
            image.pixels.push_back(found->second);
        }
    }
    return image;
}

}  // namespace tw::win32
