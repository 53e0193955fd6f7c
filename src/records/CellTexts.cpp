#include "records/CellTexts.h"

#include "platform/SecretWipe.h"

#include <utility>

namespace tessarind::records {

CellTexts& CellTexts::operator=(CellTexts&& other) noexcept {
    if (this != &other) {
        platform::wipeString(text_);
        text_ = std::move(other.text_);
        ends_ = std::move(other.ends_);
    }
    return *this;
}

CellTexts::~CellTexts() {
    platform::wipeString(text_);
}

void CellTexts::reserve(std::size_t cells, std::size_t bytes) {
    ends_.reserve(cells);
    text_.reserve(bytes);
}

void CellTexts::push_back(std::string_view text) {
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void CellTexts::resize(std::size_t cells) {
    if (cells < ends_.size()) {
        text_.resize(cells == 0 ? 0 : ends_[cells - 1]);
        ends_.resize(cells);
        return;
    }
    ends_.resize(cells, static_cast<std::uint32_t>(text_.size()));
}

void CellTexts::assign(std::size_t cell, std::string_view text) {
    const std::size_t begin = cell == 0 ? 0 : ends_[cell - 1];
    const std::size_t length = ends_[cell] - begin;
    text_.replace(begin, length, text);
    shiftEnds(cell, static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length));
}

void CellTexts::erase(std::size_t first, std::size_t count) {
    if (count == 0)
        return;
    const std::size_t begin = first == 0 ? 0 : ends_[first - 1];
    const std::size_t end = ends_[first + count - 1];
    text_.erase(begin, end - begin);
    ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(first),
                ends_.begin() + static_cast<std::ptrdiff_t>(first + count));
    shiftEnds(first, -static_cast<std::ptrdiff_t>(end - begin));
}

void CellTexts::shiftEnds(std::size_t cell, std::ptrdiff_t delta) {
    if (delta == 0)
        return;
    for (std::size_t i = cell; i < ends_.size(); ++i)
        ends_[i] = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(ends_[i]) + delta);
}

} // namespace tessarind::records
