#pragma once

namespace tessarind::platform {

// Gives this process the name of the file it runs from, as the process list shows it. A
// program started from a held descriptor would otherwise show the descriptor's number.
void nameProcessAfterItsFile();

} // namespace tessarind::platform
