// Stands in for the encryptor of a test folder where a slow or hung disk is wanted: waits for
// as many milliseconds as "stall.ms" in its own folder says, then becomes the real encryptor,
// "Varnox.real" of the same folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

int main() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        return 1;
    long milliseconds = 0;
    std::ifstream(folder / "stall.ms") >> milliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const std::string real = (folder / "Varnox.real").string();
    char* const argv[] = {const_cast<char*>(real.c_str()), nullptr};
    ::execv(real.c_str(), argv);
    return 1;
}
