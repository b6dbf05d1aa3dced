#include "modules/raw420/frames.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace raw420 {

namespace {

constexpr std::string_view kYuv4mpegStart = "YUV4MPEG2 ";

// The chroma upsamplers need two chroma samples per row (three for MPEG-2
// siting) and two chroma rows (two per field when interlaced).
bool below_upsampler_minimum(const Format& s, int& min_width, int& min_height)
{
    min_width = s.mpeg1 != 0 ? 4 : 6;
    min_height = s.il != 0 ? 8 : 4;
    return s.w < min_width || s.h < min_height;
}

bool check_format(const Module* m, const Format& s, const char* kName)
{
    const auto& host = m->host;
    if (s.w < 1 || s.h < 1) {
        host.log_error("[%s] Error: Incorrect frame size: %d x %d !\n", kName, s.w, s.h);
        return false;
    }
    if (s.w % 2 != 0 || s.h % 2 != 0) {
        host.log_error("[%s] Error: Uneven frame size: %dx%d!\n", kName, s.w, s.h);
        return false;
    }
    if (s.il != 0 && s.h % 4 != 0) {
        host.log_error("[%s] Error: Height of interlaced frame must be multiple of 4: height=%d !\n"
                       "  If the chroma is progressive, add il=0 to the import's parameters.\n",
                       kName, s.h);
        return false;
    }
    if (s.fps < 1) {
        host.log_error("[%s] Error: Incorrect FPS: %d !\n", kName, s.fps);
        return false;
    }
    if (s.fps_div < 1) {
        host.log_error("[%s] Error: Incorrect FPS_DIV: %d !\n", kName, s.fps_div);
        return false;
    }
    int min_width = 0;
    int min_height = 0;
    if (below_upsampler_minimum(s, min_width, min_height)) {
        host.log_error("[%s] Error: Frame too small for %s chroma: %dx%d < %dx%d !\n", kName,
                       s.il != 0 ? "interlaced" : "progressive", s.w, s.h, min_width, min_height);
        return false;
    }
    // Every working frame holds three full-size planes, and all frame sizes
    // are 32-bit byte counts.
    if (!image444_fits(s.w, s.h)) {
        host.log_error("[%s] Error: Frame size too large: %dx%d (3 x width x height must not exceed %d bytes)!\n",
                       kName, s.w, s.h, INT_MAX);
        return false;
    }
    return true;
}

}  // namespace

bool check_import_format(const Module* m, const Format& f, const char* name)
{
    return check_format(m, f, name);
}

int read_frame(Module* m, Image420 frame, Image444* image, int mpeg1, const char* name, int started)
{
    // Luma is read straight into the working frame, which the resampler
    // then leaves as it is; only the chroma planes pass through the
    // module's own buffer.
    frame.y = image->y;
    errno = 0;
    int got = m->host.read_input(frame.y, frame.size);
    if (got == frame.size) {
        const int chroma = m->host.read_input(frame.cb, frame.total_size - frame.size);
        got = chroma < 0 ? -1 : got + chroma;
    }
    // Raw frames have no header: one that begins like a YUV4MPEG2 stream is
    // one, and read as raw it would come out shifted by its header.
    if (started == 0 && m->frame_count == 0 && got >= static_cast<int>(kYuv4mpegStart.size()) &&
        std::memcmp(frame.y, kYuv4mpegStart.data(), kYuv4mpegStart.size()) == 0) {
        m->host.log_error("[%s] Error: The input is a YUV4MPEG2 stream, not raw frames: read it with -i y4m!\n",
                          name);
        return 0;
    }
    if (got < 0) {
        m->host.log_error("[%s] Error: Frame %ld - read failed: %s!\n", name, static_cast<long>(m->frame_count) + 1,
                          std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    if (got < frame.total_size) {
        if (got > 0 || started != 0)
            m->host.log_warning("[%s] Warning: Frame %ld - partial frame read!\n", name,
                                static_cast<long>(m->frame_count) + 1);
        return -1;
    }
    if (m->frame_count == INT_MAX) {
        m->host.log_error("[%s] Error: Too many frames (the limit is %d)!\n", name, INT_MAX);
        return 0;
    }
    m->frame_count += 1;
    if (mpeg1 != 0)
        m->host.upsample_mpeg1(image, &frame);
    else
        m->host.upsample_mpeg2(image, &frame);
    return m->out_image(m, image);
}

bool check_export_size(const Module* m, int il, const char* name, int& height_mod4)
{
    const int w = m->width;
    const int h = m->height;
    if (w <= 0 || h <= 0) {
        m->host.log_error("[%s] Error: Incorrect frame size: %d x %d !\n", name, w, h);
        return false;
    }
    if (w % 2 != 0 || h % 2 != 0) {
        m->host.log_error("[%s] Error: Uneven frame size: %d x %d !\n", name, w, h);
        return false;
    }
    if (!image444_fits(w, h)) {
        m->host.log_error("[%s] Error: Frame size too large: %dx%d (3 x width x height must not exceed %d bytes)!\n",
                          name, w, h, INT_MAX);
        return false;
    }
    height_mod4 = h % 4;
    if (height_mod4 != 0) {
        if (il == 1) {
            m->host.log_error("[%s] Error: Height must be multiple of 4 for interlacing: h=%d !\n", name, h);
            return false;
        }
        if (il != 0)
            m->host.log_warning("[%s] Warning: Interlacing impossible (h=%d).\n", name, h);
    }
    return true;
}

int write_frame(Module* m, Image420 frame, Image444* image, int il, int mpeg1, int height_mod4, const char* name)
{
    if (il != -1)
        image->interlaced = il;
    if (image->interlaced != 0 && height_mod4 != 0) {
        m->host.log_error("[%s] Error: Can't process interlaced frame!\n", name);
        return 0;
    }
    // Luma is written straight from the working frame; only the chroma
    // planes are resampled into the module's own buffer.
    frame.y = image->y;
    if (mpeg1 != 0)
        m->host.downsample_mpeg1(&frame, image);
    else
        m->host.downsample_mpeg2(&frame, image);
    const int chroma = frame.total_size - frame.size;
    errno = 0;
    if (m->host.write_output(frame.y, frame.size) < frame.size || m->host.write_output(frame.cb, chroma) < chroma) {
        m->host.log_error("[%s] Error: Frame %ld - write failed!\n  Cause: %s.\n", name,
                          static_cast<long>(m->frame_count), std::strerror(errno != 0 ? errno : EIO));
        return 0;
    }
    return 1;
}

}  // namespace raw420
