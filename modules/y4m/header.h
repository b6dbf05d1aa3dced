// The YUV4MPEG2 stream header: "YUV4MPEG2" and space-separated tags (W
// width, H height, F rate n:d, I interlacing p/t/b/m/?, A pixel aspect n:d,
// C colour space, X anything) up to a line end; then each frame follows a
// "FRAME" line of its own, which may carry parameters too.
#pragma once

#include <cstddef>
#include <string_view>

namespace y4m {

inline constexpr char kSignature[] = "YUV4MPEG2";
inline constexpr char kFrameTag[] = "FRAME";
// Longest header line read.
inline constexpr std::size_t kMaxLine = 4096;

struct Header {
    int width = -1;
    int height = -1;
    int fps = 0;
    int fps_div = 0;
    char interlacing = 'p';  // p progressive, t top first, b bottom first, m mixed, ? unknown
    int aspect_num = 0;      // 0:0 unknown
    int aspect_den = 0;
    int mpeg1 = 1;           // chroma siting: 420jpeg, 420 (or none) are centred
    // The C tag's 4:2:0 spelling ("420jpeg", "420mpeg2", "420paldv" or
    // "420"), null when the header has none.
    const char* siting_label = nullptr;
    int length = -1;  // frames, as XLENGTH says; -1 when it says nothing
    // The X tags, space-separated in their order, kept to be written again.
    char x_tags[kMaxLine] = {};
};

// Parses a header line without its line end. Returns null, or the reason it
// is refused, written into `reason` (a line without its tag, ending "!"; it
// may be followed by a second line saying how to fix it).
const char* parse_header(const char* line, std::size_t length, Header& header, char* reason, std::size_t size);

// The chroma interlacing a FRAME line's "Ixyz" parameter gives (the chroma
// sampling z, else the frame's sampling y): 1 interlaced, 0 progressive, -1
// when it says neither.
int frame_chroma_interlacing(std::string_view parameter);

// The X tags `tags` as an export writes them again, each after a blank,
// into `out`: XLENGTH with `length` (dropped when -1, the count unknown),
// XYSCSS naming `siting_label` when it is not null (the export re-sited the
// chroma), every other tag as it is.
void carried_tags(const char* tags, int length, const char* siting_label, char* out, std::size_t size);

// Writes `text` into `out` (at most size - 1 bytes and a terminator) with
// the bytes a terminal would not show escaped: \r, \n, \t, \\ and \xNN.
// Returns `out`.
const char* escaped(std::string_view text, char* out, std::size_t size);

}  // namespace y4m
