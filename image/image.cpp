#include "image/image.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::uint8_t* image420_init(Image420* img, int width, int height, std::uint8_t* buffer)
{
    img->width = width;
    img->height = height;
    img->pixels = width * height;
    img->size = img->pixels;
    img->chroma_width = (width + 1) / 2;
    img->chroma_height = (height + 1) / 2;
    img->chroma_pixels = img->chroma_width * img->chroma_height;
    img->chroma_size = img->chroma_pixels;
    img->total_size = img->size + 2 * img->chroma_size;
    img->interlaced = 0;
    if (buffer == nullptr) {
        img->y = img->cb = img->cr = nullptr;
        return nullptr;
    }
    img->y = buffer;
    img->cb = img->y + img->size;
    img->cr = img->cb + img->chroma_size;
    return img->y + img->total_size;
}

std::uint8_t* image444_init(Image444* img, int width, int height, std::uint8_t* buffer)
{
    img->width = width;
    img->height = height;
    img->pixels = width * height;
    img->size = img->pixels;
    img->total_size = 3 * img->size;
    img->interlaced = 0;
    if (buffer == nullptr) {
        img->y = img->cb = img->cr = nullptr;
        return nullptr;
    }
    img->y = buffer;
    img->cb = img->y + img->size;
    img->cr = img->y + 2 * static_cast<long>(img->size);
    return img->y + img->total_size;
}

int image_copy(Image444* dst, const Image444* src)
{
    const auto n = static_cast<std::size_t>(dst->size);
    std::memcpy(dst->y, src->y, n);
    std::memcpy(dst->cb, src->cb, n);
    std::memcpy(dst->cr, src->cr, n);
    dst->interlaced = src->interlaced;
    return dst->interlaced;
}

namespace {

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
    // Frames are written whole: without a stream buffer they move straight
    // from the frame buffers into the pipe, with no copy in between. Done
    // once, before the first frame (standard input is unbuffered from the
    // start of the program).
    static const bool unbuffered = [] {
        return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0;
    }();
    static_cast<void>(unbuffered);
}

int read_input(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const auto got = std::fread(buffer, 1, static_cast<std::size_t>(count), stdin);
    // A read error is not an end of input: say so, with errno set.
    if (got < static_cast<std::size_t>(count) && std::ferror(stdin) != 0)
        return -1;
    return static_cast<int>(got);
}

int write_output(const void* buffer, int count)
{
    if (count <= 0)
        return 0;
    const auto written = std::fwrite(buffer, 1, static_cast<std::size_t>(count), stdout);
    // Flush now so that a full disk or a closed pipe is seen for this frame,
    // not silently later when the stream buffer is emptied at exit.
    if (std::fflush(stdout) != 0)
        return 0;
    return static_cast<int>(written);
}
