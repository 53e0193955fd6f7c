#pragma once

#include <cstddef>
#include <string>

namespace tessarind::platform {

// Makes `text` `size` bytes long for a caller that then overwrites every byte (a store read
// whole). The memory of a text of tens of megabytes is first mapped in one call rather than
// by a page fault for each of its thousands of pages.
void resizeForOverwrite(std::string& text, std::size_t size);

} // namespace tessarind::platform
