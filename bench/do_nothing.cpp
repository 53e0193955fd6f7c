// A statically linked program that does nothing: the floor of starting any child process.
int main() {
    return 0;
}
