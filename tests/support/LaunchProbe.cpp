// Stands in for a program that a desktop entry starts: writes its arguments, one a line, into
// "<its own name>.launched" beside itself, and ends.
#include <filesystem>
#include <fstream>

int main(int argc, char* argv[]) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream record(self.parent_path() / (self.filename().string() + ".launched.part"));
    for (int i = 1; i < argc; ++i)
        record << argv[i] << '\n';
    record.close();
    // Whole or not at all, for the test that waits for it.
    std::filesystem::rename(self.parent_path() / (self.filename().string() + ".launched.part"),
                            self.parent_path() / (self.filename().string() + ".launched"));
    return 0;
}
