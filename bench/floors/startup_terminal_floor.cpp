// The least a full-screen terminal program does from its start to its first frame and
// its end, as the terminal editor does it: linked against the C++ library and
// terminfo's, it looks its terminal up in the terminfo database, checks the size,
// asks the locale whether the terminal takes UTF-8, switches to raw mode, writes the frame it is
// given (a file, as the editor reads its roster), waits for one key, and puts the terminal back as
// it found it.

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace {

bool write_all(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string read_frame(const char* path) {
    std::string frame;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return frame;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        frame.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return 1;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row < 30 || size.ws_col < 80)
        return 1;
    std::setlocale(LC_CTYPE, "");
    if (nl_langinfo(CODESET) == nullptr) return 1;
    termios user{};
    if (::tcgetattr(STDIN_FILENO, &user) != 0) return 1;
    termios raw = user;
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const std::string frame = read_frame(argv[1]);
    if (frame.empty() || !write_all(frame.data(), frame.size())) return 1;
    char key = 0;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &user);
    const char* leave = tigetstr("rmcup");
    if (leave != nullptr && leave != reinterpret_cast<char*>(-1))
        write_all(leave, std::char_traits<char>::length(leave));
    return got == 1 ? 0 : 1;
}
