// A picture kept in the sources as XPM (an array of C strings, as gui/BannerLogo.xpm), decoded
// into the pixels of a 32-bit device-independent bitmap. Plain C++: no toolkit needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/WindowLayout.h"

namespace tw::win32 {

struct XpmImage {
    int width = 0;
    int height = 0;
    // Rows top to bottom, each pixel 0x00RRGGBB (the layout of a 32-bit BI_RGB bitmap).
    std::vector<std::uint32_t> pixels;
};

// Decodes the `count` strings of `xpm`. Transparent pixels ("None") take the colour
// `background`, the colour the picture is drawn on. Colours must be "#RGB", "#RRGGBB",
// "#RRRRGGGGBBBB" or "None"; throws tw::Error naming the line at fault otherwise, or when
// the sizes, the colour table or a row do not agree.
XpmImage DecodeXpm(const char* const* xpm, std::size_t count, Rgb background);

// The same for an array whose size the compiler knows.
template <std::size_t N>
XpmImage DecodeXpm(const char* const (&xpm)[N], Rgb background) {
    return DecodeXpm(xpm, N, background);
}

}  // namespace tw::win32
