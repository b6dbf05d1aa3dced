#include "image/streams.h"

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t bytes_read = 0;

// Linux lets a pipe hold more than its default 64 KiB; elsewhere pipes keep
// their size.
void enlarge_pipe(int fd, int bytes)
{
#ifdef F_SETPIPE_SZ
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    // The kernel refuses sizes above its limit; try smaller ones then.
    for (int size = bytes; size >= 65536; size /= 2) {
        if (fcntl(fd, F_SETPIPE_SZ, size) >= 0)
            return;
    }
#else
    static_cast<void>(fd);
    static_cast<void>(bytes);
#endif
}

}  // namespace

void prepare_streams(int frame_bytes)
{
    // A few frames in flight, but no more than a few MiB of kernel memory.
    constexpr int limit = 4 << 20;
    const int bytes = frame_bytes > limit / 2 ? limit : 2 * frame_bytes;
    enlarge_pipe(STDIN_FILENO, bytes);
    enlarge_pipe(STDOUT_FILENO, bytes);
}

// Frames are moved with the system's own reads and writes, straight between
// the frame buffers and the descriptors: no stream buffer copies them, and
// nothing stays buffered that a full disk or a closed pipe would only
// refuse later, at exit. A read or write cut short by a signal goes on
// (when a signal is to end the input, its handler puts an empty input in
// place of standard input, so the next read ends).
int read_input(void* buffer, int count)
{
    auto* bytes = static_cast<char*>(buffer);
    int got = 0;
    while (got < count) {
        const ssize_t n = read(STDIN_FILENO, bytes + got, static_cast<std::size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // A read error is not an end of input: say so, with errno set.
        bytes_read += got;
        return -1;
    }
    bytes_read += got;
    return got;
}

int write_output(const void* buffer, int count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    int written = 0;
    while (written < count) {
        const ssize_t n = write(STDOUT_FILENO, bytes + written, static_cast<std::size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        break;
    }
    return written;
}

std::int64_t input_bytes_read()
{
    return bytes_read;
}

std::int64_t input_bytes_left()
{
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0 || at > info.st_size)
        return -1;
    return static_cast<std::int64_t>(info.st_size - at);
}
