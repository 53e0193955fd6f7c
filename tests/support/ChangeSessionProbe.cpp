// A session of changes, as the main program makes them: opens the store of the folder given
// as its argument and saves one change after another (a counter in General and a new
// web-site record). After each save that the session reports as stored, the change's
// number is appended to "committed.log" in the folder. Runs until it is killed or has made
// 200 changes. Prints nothing.
#include "platform/IniFile.h"
#include "records/Session.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    tessarind::records::Session session(folder);
    if (session.open() != tessarind::store::OpenOutcome::Opened) {
        session.close();
        return 3;
    }
    const int log =
        ::open((folder / "committed.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int counter = std::stoi(session.profile().ReadProfileValue("General", "Counter", "0"));
    for (int change = 0; change < 200; ++change) {
        const std::string next = std::to_string(++counter);
        const tessarind::platform::IniEntry entries[] = {
            {"General", "Counter", next},
            {"Web", "Number", next},
            {"Web", "SN" + next, "site " + next},
        };
        if (!session.save(entries))
            return 4;
        const std::string line = next + "\n";
        if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 5;
    }
    session.close();
    return 0;
}
