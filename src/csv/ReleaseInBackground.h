#pragma once

#include "records/RecordEdits.h"

namespace tessarind::csv {

// Frees the key writes of a large import on a thread of their own, so that the user does not
// wait for tens of thousands of strings to go back to the heap once the records are stored.
// Small batches, and any that no thread can be started for, are freed here and now.
void releaseInBackground(records::KeyWrites&& writes) noexcept;

} // namespace tessarind::csv
