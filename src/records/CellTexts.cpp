/*
 * Packs each cell's text into one 64-bit place, which points into the shared text or into own_,
 * and keeps bytes_ equal to the sum of the cells' lengths. Each change to a cell must therefore
 * adjust bytes_ while the old place can still be read.
 */
#include "records/CellTexts.h"

#include "platform/SecretWipe.h"

#include <utility>

namespace tessarind::records {

CellTexts& CellTexts::operator=(CellTexts&& other) noexcept {
    if (this != &other) {
        // Wiped before the move, which may free or overwrite the old texts.
        platform::wipeString(own_);
        own_ = std::move(other.own_);
        shared_ = std::move(other.shared_);
        cells_ = std::move(other.cells_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

CellTexts::~CellTexts() {
    platform::wipeString(own_);
}

void CellTexts::reserve(std::size_t cells, std::size_t bytes) {
    cells_.reserve(cells);
    own_.reserve(bytes);
}

std::uint64_t CellTexts::ownPlace(std::string_view text) {
    const std::uint64_t begin = own_.size();
    own_.append(text);
    // Five bytes appended at offset 300 become 300 | (5 << 40); operator[] takes the two apart
    // again.
    return begin | (std::uint64_t{text.size()} << kLengthShift);
}

std::uint64_t CellTexts::placeOf(std::string_view text) {
    if (shared_ && !text.empty() && text.data() >= shared_->data() &&
        text.data() + text.size() <= shared_->data() + shared_->size() &&
        text.size() <= kLengthMask)
        return kShared | static_cast<std::uint64_t>(text.data() - shared_->data()) |
               (std::uint64_t{text.size()} << kLengthShift);
    return ownPlace(text);
}

void CellTexts::push_back(std::string_view text) {
    cells_.push_back(placeOf(text));
    bytes_ += text.size();
}

void CellTexts::resize(std::size_t cells) {
    for (std::size_t i = cells; i < cells_.size(); ++i)
        bytes_ -= lengthOf(cells_[i]);
    // Place 0 reads as an empty text: offset 0 in own_, length 0.
    cells_.resize(cells, 0);
}

void CellTexts::assign(std::size_t cell, std::string_view text) {
    bytes_ = bytes_ - lengthOf(cells_[cell]) + text.size();
    cells_[cell] = placeOf(text);
}

void CellTexts::erase(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i)
        bytes_ -= lengthOf(cells_[i]);
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(first),
                 cells_.begin() + static_cast<std::ptrdiff_t>(first + count));
}

} // namespace tessarind::records
