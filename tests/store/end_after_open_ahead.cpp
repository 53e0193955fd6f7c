// A program that ends before it takes over the open it began ahead, as one whose window
// toolkit fails to start would: begins the open of the folder given as its argument, returns.
#include "store/Store.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    tessarind::store::Store::openAhead(argv[1]);
    return 0;
}
