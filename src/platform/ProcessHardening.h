#pragma once

namespace tessarind::platform {

// Keeps the secrets of this process in it: no core dump is written, and other processes of
// the same user can neither attach a debugger nor read its memory through /proc. Called
// first thing by both programs. True when both settings took.
bool forbidCoreDumpsAndTracing();

} // namespace tessarind::platform
