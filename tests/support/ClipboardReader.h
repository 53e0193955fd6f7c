#pragma once

#include <QByteArray>

namespace tessarind::testing {

class VirtualDesktop;

// The clipboard of a virtual desktop as another program there sees it: the clipboard probe
// compares it with the text it is given and answers with one line such as
// "clipboard=same hint=secret primary=empty".
class ClipboardReader {
public:
    explicit ClipboardReader(const VirtualDesktop& desktop) : desktop_(desktop) {}

    // The probe's answer for `expected`; nothing when it did not answer within ten seconds.
    QByteArray read(const char* expected) const;
    // Whether the probe answers `state` before `milliseconds` are over.
    bool readsWithin(const char* expected, const QByteArray& state, int milliseconds) const;

private:
    const VirtualDesktop& desktop_;
};

} // namespace tessarind::testing
