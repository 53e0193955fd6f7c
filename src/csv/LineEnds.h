#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tessarind::csv {

// The line ends of a text, found in order with memchr: each LF and CR is searched for once,
// not looked for again at every line, so a file of CR-only lines costs no more than any other.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : text_(text) {}

    // One past the end of the line that holds `begin`: past its LF, CRLF or CR, or the end
    // of the text. Calls go forward through the text.
    std::size_t after(std::size_t begin) {
        const std::size_t lf = next(nextLf_, begin, '\n');
        const std::size_t cr = next(nextCr_, begin, '\r');
        if (lf < cr)
            return lf + 1;
        if (cr == text_.size())
            return cr;
        // A CR right before the text's end has no LF after it: lf is then the size.
        return cr + 1 == lf && lf < text_.size() ? lf + 1 : cr + 1;
    }

private:
    static constexpr std::size_t kUnsearched = std::string_view::npos;

    // The first `c` at or after `from` (the text's size when there is none), searched for
    // only when the one found last lies before `from`.
    std::size_t next(std::size_t& found, std::size_t from, char c) const {
        if (found == kUnsearched || found < from) {
            const void* at = std::memchr(text_.data() + from, c, text_.size() - from);
            found = at != nullptr
                        ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data())
                        : text_.size();
        }
        return found;
    }

    std::string_view text_;
    std::size_t nextLf_ = kUnsearched;
    std::size_t nextCr_ = kUnsearched;
};

} // namespace tessarind::csv
