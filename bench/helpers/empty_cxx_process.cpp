// An empty program as this project's programs are built: dynamically linked against
// the C++ library, whose loading every one of them pays before main.

#include <iostream>

int main() {
    std::cout.flush();
    return 0;
}
