#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {

// The texts of a grid's cells in one buffer, cell after cell: a grid of 100,000 records holds
// half a million short texts, and one allocation a text would cost more memory than the
// texts themselves. Cell i runs from the end of cell i-1 to ends_[i].
class CellTexts {
public:
    CellTexts() = default;
    CellTexts(CellTexts&&) noexcept = default;
    CellTexts& operator=(CellTexts&& other) noexcept;
    // The texts are records: their bytes are wiped before they are freed.
    ~CellTexts();

    std::size_t size() const { return ends_.size(); }
    // The bytes of all texts together.
    std::size_t bytes() const { return text_.size(); }
    void reserve(std::size_t cells, std::size_t bytes);

    std::string_view operator[](std::size_t cell) const {
        const std::size_t begin = cell == 0 ? 0 : ends_[cell - 1];
        return std::string_view(text_).substr(begin, ends_[cell] - begin);
    }

    void push_back(std::string_view text);
    // Grows with empty cells or drops cells from the end.
    void resize(std::size_t cells);
    // Replaces one cell's text.
    void assign(std::size_t cell, std::string_view text);
    // Removes `count` cells from `first` on; the cells after them move up.
    void erase(std::size_t first, std::size_t count);

private:
    // Shifts the ends of the cells from `cell` on by `delta` bytes.
    void shiftEnds(std::size_t cell, std::ptrdiff_t delta);

    std::string text_;
    std::vector<std::uint32_t> ends_;
};

} // namespace tessarind::records
