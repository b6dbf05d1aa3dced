// The YUV4MPEG2 stream header: "YUV4MPEG2" and space-separated tags (W
// width, H height, F rate n:d, I interlacing p/t/b/m, A pixel aspect n:d,
// C colour space, X anything) up to a line end; then each frame follows a
// "FRAME" line of its own.
#pragma once

#include <cstddef>

namespace y4m {

inline constexpr char kSignature[] = "YUV4MPEG2";
inline constexpr char kFrameTag[] = "FRAME";
// Longest header or frame line read.
inline constexpr std::size_t kMaxLine = 4096;

struct Header {
    int width = -1;
    int height = -1;
    int fps = 0;
    int fps_div = 0;
    char interlacing = 'p';  // p progressive, t top first, b bottom first, m mixed
    int aspect_num = 0;      // 0:0 unknown
    int aspect_den = 0;
    int mpeg1 = 1;           // chroma siting: 420jpeg (or none) is centred
};

// Parses a header line without its line end. Returns null, or the reason it
// is refused, written into `reason` (a line without its tag, ending "!").
const char* parse_header(const char* line, std::size_t length, Header& header, char* reason, std::size_t size);

}  // namespace y4m
