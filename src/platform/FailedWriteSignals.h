#pragma once

namespace tessarind::platform {

// A write to a pipe nobody reads (SIGPIPE) or past the file size limit (SIGXFSZ, as under
// `ulimit -f`) fails with an error the caller reports, instead of killing the process
// halfway through a file. Caught by a handler that does nothing rather than ignored, so that
// the programs this process starts get the default action back.
void reportFailedWritesInsteadOfDying();

} // namespace tessarind::platform
