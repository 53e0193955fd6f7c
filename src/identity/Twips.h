#pragma once

#include <QRect>
#include <QSize>

namespace tessarind::identity {

// The forms are measured in twips; on screen one pixel is 15 twips (Qt scales the pixels
// for high-DPI screens).
inline constexpr int kTwipsPerPixel = 15;

constexpr int twips(int value) {
    return value / kTwipsPerPixel;
}

constexpr QSize twipsSize(int width, int height) {
    return {twips(width), twips(height)};
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

} // namespace tessarind::identity
