#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace tessarind::forms {

// The text of one plain box of a window, by the box's name.
struct PlainBoxText {
    QString box;
    QString text;
};
using PlainBoxTexts = std::vector<PlainBoxText>;

// What the user can see and type in `window`'s plain boxes (text boxes and number boxes that
// are named and not read-only), each text a copy of its own. Password boxes are left out.
PlainBoxTexts plainBoxTextsOf(const QWidget& window);

// Puts each text into the box of `window` with that name, where there is one.
void restorePlainBoxTexts(QWidget& window, const PlainBoxTexts& texts);

// Wipes the texts (wipeText()) and empties the list.
void wipePlainBoxTexts(PlainBoxTexts& texts);

} // namespace tessarind::forms
