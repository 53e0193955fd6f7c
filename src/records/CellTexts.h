#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {

// The texts of a grid's cells: a grid of 100,000 records holds half a million short texts, and
// one allocation a text would cost more memory than the texts themselves. A text that lies in
// the shared text given to viewInto() (the parsed working copy) is kept as its place there, any
// other in one buffer of the object's own, text after text.
class CellTexts {
public:
    CellTexts() = default;
    CellTexts(CellTexts&&) noexcept = default;
    CellTexts& operator=(CellTexts&& other) noexcept;
    // The texts are records: their bytes are wiped before they are freed.
    ~CellTexts();

    std::size_t size() const { return cells_.size(); }
    // The bytes of all texts together.
    std::size_t bytes() const { return bytes_; }
    void reserve(std::size_t cells, std::size_t bytes);

    // Texts pushed from now on that lie inside `text` are kept as views into it; it stays
    // alive (and unchanged: it is const) for as long as this object holds it.
    void viewInto(std::shared_ptr<const std::string> text) { shared_ = std::move(text); }

    std::string_view operator[](std::size_t cell) const {
        const std::uint64_t place = cells_[cell];
        const std::string& text = (place & kShared) != 0 ? *shared_ : own_;
        return std::string_view(text).substr(place & kBeginMask,
                                             (place >> kLengthShift) & kLengthMask);
    }

    void push_back(std::string_view text);
    // Grows with empty cells or drops cells from the end.
    void resize(std::size_t cells);
    // Replaces one cell's text (a view where it lies in the shared text, as push_back() keeps).
    void assign(std::size_t cell, std::string_view text);
    // Removes `count` cells from `first` on; the cells after them move up.
    void erase(std::size_t first, std::size_t count);

private:
    // A cell's place: where its text begins (40 bits), its length (23 bits), and whether it
    // lies in the shared text.
    static constexpr std::uint64_t kBeginMask = (std::uint64_t{1} << 40) - 1;
    static constexpr unsigned kLengthShift = 40;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << 23) - 1;
    static constexpr std::uint64_t kShared = std::uint64_t{1} << 63;
    static std::size_t lengthOf(std::uint64_t place) {
        return (place >> kLengthShift) & kLengthMask;
    }
    std::uint64_t ownPlace(std::string_view text);
    // A view into the shared text where the text lies there, else a copy in own_.
    std::uint64_t placeOf(std::string_view text);

    std::shared_ptr<const std::string> shared_;
    // Texts are appended; one replaced or erased leaves its bytes until the object goes.
    std::string own_;
    std::vector<std::uint64_t> cells_;
    std::size_t bytes_ = 0;
};

} // namespace tessarind::records
