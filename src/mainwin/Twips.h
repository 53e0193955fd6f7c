#pragma once

namespace tessarind::mainwin {

// Window measures are kept in twips; on screen one pixel is 15 twips (Qt scales the pixels
// for high-DPI screens). The same conversion as the identity forms: a part pixel is dropped.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

} // namespace tessarind::mainwin
