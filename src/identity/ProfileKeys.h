#pragma once

#include "forms/StoredText.h"
#include "records/UserSection.h"

#include <string>
#include <string_view>

namespace tessarind::identity {

using records::kGeneralSection;
using records::kPasswordKey;
using records::kUserNameKey;

using forms::fromStored;
using forms::toStored;

} // namespace tessarind::identity
