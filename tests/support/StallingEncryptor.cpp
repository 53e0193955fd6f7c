// Stands in for the encryptor of a test folder where a slow or hung disk is wanted: waits for
// as many milliseconds as "stall.ms" in its own folder says, then becomes the real encryptor,
// "Varnox.real" of the same folder. Where "then.fail" lies beside it, it runs the real one to
// its end instead and then fails all the same, as a run does whose store was replaced but
// whose last flush failed; where "then.stall.ms" lies beside that too, such a run is the
// last to fail and the next stalls that long. Where "stall.path" names a file, it first opens that
// file: on a disk that stopped answering it waits there, inside the kernel. Where
// "then.replace.ini" lies beside it, it runs the real one to its end and then renames that
// file over the store before it ends itself, as a sync tool does that puts another machine's
// version in place the moment the commit is done; with "then.fail" beside it too, that run
// then fails, once. Where "fail.always" lies beside it, every run fails at once, touching nothing.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

int main() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return 1;
    std::string hungFile;
    if (std::getline(std::ifstream(folder / "stall.path"), hungFile))
        ::open(hungFile.c_str(), O_RDONLY);
    long milliseconds = 0;
    std::ifstream(folder / "stall.ms") >> milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const std::string real = (folder / "Varnox.real").string();
    char* const argv[] = {const_cast<char*>(real.c_str()), nullptr};
    if (std::filesystem::exists(folder / "fail.always"))
        return 1;
    const bool replaceAfter = std::filesystem::exists(folder / "then.replace.ini");
    if (!replaceAfter && !std::filesystem::exists(folder / "then.fail")) {
        ::execv(real.c_str(), argv);
        return 1;
    }
    pid_t child = 0;
    int status = -1;
    if (::posix_spawn(&child, real.c_str(), nullptr, nullptr, argv, environ) == 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (replaceAfter) {
        std::filesystem::rename(folder / "then.replace.ini", folder / "Tessarind.ini", error);
        if (std::filesystem::exists(folder / "then.fail.always"))
            std::filesystem::rename(folder / "then.fail.always", folder / "fail.always", error);
        if (std::filesystem::remove(folder / "then.fail", error))
            return 1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    if (std::filesystem::exists(folder / "then.stall.ms")) {
        std::filesystem::rename(folder / "then.stall.ms", folder / "stall.ms", error);
        std::filesystem::remove(folder / "then.fail", error);
    }
    return 1;
}
