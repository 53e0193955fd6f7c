#pragma once

namespace tessarind::forms {

// Window measures are kept in twips, as the forms were designed; on screen one pixel is 15
// twips (Qt scales the pixels for high-DPI screens). A part pixel is dropped.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

} // namespace tessarind::forms
