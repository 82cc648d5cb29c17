// The cheapest process a C++ program can be: the start-up cost of the replay tool is
// measured against it.

int main() {
    return 0;
}
