/*
 * Reads a YUV4MPEG2 header line into a Header and writes its X tags back out for an export.
 * parse_header walks the blank-separated tags once, giving W and H to whole_number, F and A to
 * ratio, C to the kSpellings table and X tags to read_x_tag, and stops at the first refusal. After
 * the walk it settles the siting from C or, failing that, from XYSCSS, then checks that a size and
 * a rate were given. kSpellings ties each C spelling to its XYSCSS name and siting, and
 * carried_tags uses the same table to rename XYSCSS. escaped quotes a tag's bytes for the refusal
 * messages.
 */
#include "modules/y4m/header.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace y4m {

namespace {

// A decimal int of at least `minimum`, the whole of `text`.
bool whole_number(std::string_view text, int& value, int minimum = 1)
{
    // Ten digits at most, so v below stays well inside long long; "2147483648" passes this test
    // and fails the INT_MAX one.
    if (text.empty() || text.size() > 10)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = 10 * v + (c - '0');
    }
    // The default minimum of 1 refuses W0 or F0:1; XLENGTH passes 0, so XLENGTH=0 is a count.
    if (v < minimum || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "n:d" with n and d positive, or 0:0 when `zero_ok`.
bool ratio(std::string_view text, int& num, int& den, bool zero_ok)
{
    // The first colon splits: "30000:1001" gives 30000 and 1001, while "1:2:3" leaves "2:3" for
    // the denominator, which whole_number refuses.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view n = text.substr(0, colon);
    const std::string_view d = text.substr(colon + 1);
    // Only the exact text 0:0 is the unknown ratio; 0:1 or 00:00 fail the minimum of 1.
    if (zero_ok && n == "0" && d == "0") {
        num = 0;
        den = 0;
        return true;
    }
    return whole_number(n, num) && whole_number(d, den);
}

// The 8-bit 4:2:0 spellings of the C tag, and the XYSCSS tag's names for
// them: mjpegtools and ffmpeg write the sitings, VapourSynth a bare "420"
// (centred, as ffmpeg reads it).
struct Spelling {
    const char* c_tag;
    const char* yscss;
    int mpeg1;
};
constexpr Spelling kSpellings[] = {
    {"420jpeg", "420JPEG", 1},
    {"420mpeg2", "420MPEG2", 0},
    {"420paldv", "420PALDV", 0},
    {"420", nullptr, 1},
};

const Spelling* c_spelling(std::string_view value)
{
    for (const Spelling& s : kSpellings) {
        if (value == s.c_tag)
            return &s;
    }
    return nullptr;
}

const Spelling* yscss_spelling(std::string_view value)
{
    for (const Spelling& s : kSpellings) {
        if (s.yscss != nullptr && value == s.yscss)
            return &s;
    }
    return nullptr;
}

// "Bad <what> in the stream header: '<tag>'!", the tag's unseen bytes
// escaped.
bool refuse(char* reason, std::size_t size, const char* what, std::string_view tag)
{
    // Each byte escapes to at most four characters (\xNN), so a tag of kMaxLine bytes fits with
    // its terminator.
    char quoted[4 * kMaxLine + 1];
    std::snprintf(reason, size, "Bad %s in the stream header: '%s'!", what, escaped(tag, quoted, sizeof quoted));
    return true;
}

bool refuse_colour_space(char* reason, std::size_t size, std::string_view tag)
{
    char quoted[4 * kMaxLine + 1];
    std::snprintf(reason, size,
                  "Colour space '%s' is not 4:2:0 with 8 bits; convert it upstream (ffmpeg -pix_fmt yuv420p)!",
                  escaped(tag, quoted, sizeof quoted));
    return true;
}

void add_x_tag(Header& header, std::string_view tag)
{
    const std::size_t used = std::strlen(header.x_tags);
    const std::size_t gap = used == 0 ? 0 : 1;
    // The tags come from one line of at most kMaxLine bytes, so they fit.
    if (used + gap + tag.size() >= sizeof header.x_tags)
        return;
    if (gap != 0)
        header.x_tags[used] = ' ';
    std::memcpy(header.x_tags + used + gap, tag.data(), tag.size());
    header.x_tags[used + gap + tag.size()] = '\0';
}

// An X tag: kept as it is; the frame count and the older name of the
// colour space are also read.
void read_x_tag(std::string_view tag, Header& header, const Spelling*& yscss, std::string_view& yscss_tag)
{
    // Every X tag is kept, XLENGTH and XYSCSS included, before its value is read.
    add_x_tag(header, tag);
    constexpr std::string_view kLength = "XLENGTH=";
    constexpr std::string_view kYscss = "XYSCSS=";
    if (tag.substr(0, kLength.size()) == kLength) {
        int frames = -1;
        // An XLENGTH that is not a whole number resets the count to -1; a later XLENGTH overrides
        // an earlier one.
        header.length = whole_number(tag.substr(kLength.size()), frames, 0) ? frames : -1;
    } else if (tag.substr(0, kYscss.size()) == kYscss) {
        // An unknown name leaves yscss null while yscss_tag records the tag, which parse_header
        // refuses when no C tag decides.
        yscss = yscss_spelling(tag.substr(kYscss.size()));
        yscss_tag = tag;
    }
}

}  // namespace

const char* escaped(std::string_view text, char* out, std::size_t size)
{
    std::size_t at = 0;
    for (const char ch : text) {
        // Unsigned so bytes from 0x80 up print as two hex digits rather than a sign-extended
        // value.
        const auto c = static_cast<unsigned char>(ch);
        char piece[5] = {};
        switch (c) {
        case '\r': std::memcpy(piece, "\\r", 2); break;
        case '\n': std::memcpy(piece, "\\n", 2); break;
        case '\t': std::memcpy(piece, "\\t", 2); break;
        case '\\': std::memcpy(piece, "\\\\", 2); break;
        default:
            if (c < 0x20 || c >= 0x7f)
                std::snprintf(piece, sizeof piece, "\\x%02x", c);
            else
                piece[0] = ch;
        }
        const std::size_t n = std::strlen(piece);
        if (at + n >= size)
            break;
        std::memcpy(out + at, piece, n);
        at += n;
    }
    if (size > 0)
        out[at] = '\0';
    return out;
}

void carried_tags(const char* tags, int length, const char* siting_label, char* out, std::size_t size)
{
    std::size_t at = 0;
    // Each piece goes in with a leading blank, ready to follow the C tag; a piece that does not
    // fit is skipped, and shorter later ones may still go in.
    const auto append = [&](std::string_view piece) {
        if (at + 1 + piece.size() >= size)
            return;
        out[at++] = ' ';
        std::memcpy(out + at, piece.data(), piece.size());
        at += piece.size();
    };
    // The C spelling "420" has no XYSCSS name, so with that label XYSCSS tags are copied
    // unchanged.
    const Spelling* siting = siting_label != nullptr ? c_spelling(siting_label) : nullptr;
    const std::string_view all = tags != nullptr ? tags : "";
    std::size_t begin = 0;
    while (begin < all.size()) {
        // The last tag has no blank after it: find gives npos, clamped to the end.
        const std::size_t end = std::min(all.find(' ', begin), all.size());
        const std::string_view tag = all.substr(begin, end - begin);
        begin = end + 1;
        // 32 bytes hold XLENGTH= with any int's digits and sign, or XYSCSS= with the longest name.
        char rewritten[32];
        if (tag.substr(0, 8) == "XLENGTH=") {
            // A length of -1 drops the tag: with the count unknown, XLENGTH=250 is not written at
            // all.
            if (length < 0)
                continue;
            std::snprintf(rewritten, sizeof rewritten, "XLENGTH=%d", length);
            append(rewritten);
        } else if (tag.substr(0, 7) == "XYSCSS=" && siting != nullptr && siting->yscss != nullptr) {
            std::snprintf(rewritten, sizeof rewritten, "XYSCSS=%s", siting->yscss);
            append(rewritten);
        } else {
            append(tag);
        }
    }
    if (size > 0)
        out[at] = '\0';
}

int frame_chroma_interlacing(std::string_view parameter)
{
    // "I", then the framing (t, T, b, B, 1, 2, 3), the frame's sampling
    // and its chroma's sampling (p, i or ? each).
    if (parameter.size() != 4 || parameter[0] != 'I')
        return -1;
    for (const char c : {parameter[3], parameter[2]}) {
        if (c == 'p')
            return 0;
        if (c == 'i')
            return 1;
    }
    return -1;
}

// Relies on the Header's defaults: W and H are found missing only through their -1, and without C
// or XYSCSS mpeg1 keeps its default.
const char* parse_header(const char* line, std::size_t length, Header& header, char* reason, std::size_t size)
{
    const std::string_view text(line, length);
    const std::string_view signature(kSignature);
    // The signature must end the line or be followed by a blank, so YUV4MPEG2X is refused.
    if (text.substr(0, signature.size()) != signature ||
        (text.size() > signature.size() && text[signature.size()] != ' ')) {
        std::snprintf(reason, size,
                      "The input is not a YUV4MPEG2 stream (it does not begin with \"%s\")!\n"
                      "  Make one with ffmpeg first (ffmpeg -i INPUT -f yuv4mpegpipe -pix_fmt yuv420p -), or read "
                      "raw frames with -i 420p.",
                      kSignature);
        return reason;
    }
    bool has_rate = false;
    const Spelling* colour = nullptr;
    std::string_view colour_tag;
    const Spelling* yscss = nullptr;
    std::string_view yscss_tag;
    bool refused = false;
    std::size_t at = signature.size();
    // The walk stops at the first refused tag, so the reason names that tag and later tags go
    // unread.
    while (at < text.size() && !refused) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view tag = text.substr(at, end - at);
        at = end;
        if (tag.empty())
            break;
        const std::string_view value = tag.substr(1);
        switch (tag[0]) {
        case 'W':
            if (!whole_number(value, header.width))
                refused = refuse(reason, size, "frame width", tag);
            break;
        case 'H':
            if (!whole_number(value, header.height))
                refused = refuse(reason, size, "frame height", tag);
            break;
        case 'F':
            if (!ratio(value, header.fps, header.fps_div, false))
                refused = refuse(reason, size, "frame rate", tag);
            has_rate = true;
            break;
        case 'I':
            if (value.size() != 1 || std::strchr("ptbm?", value[0]) == nullptr)
                refused = refuse(reason, size, "interlacing", tag);
            else
                header.interlacing = value[0];
            break;
        case 'A':
            if (!ratio(value, header.aspect_num, header.aspect_den, true))
                refused = refuse(reason, size, "pixel aspect", tag);
            break;
        case 'C':
            // A later C tag overrides an earlier one.
            colour = c_spelling(value);
            colour_tag = tag;
            if (colour == nullptr)
                refused = refuse_colour_space(reason, size, tag);
            break;
        case 'X': read_x_tag(tag, header, yscss, yscss_tag); break;
        default: break;  // tags of later versions carry nothing for us
        }
    }
    // The C tag decides; without one the older XYSCSS tag does, as ffmpeg
    // reads it.
    if (!refused && colour == nullptr && !yscss_tag.empty()) {
        if (yscss == nullptr)
            refused = refuse_colour_space(reason, size, yscss_tag);
        colour = yscss;
    }
    // A siting from XYSCSS alone sets mpeg1 but leaves siting_label null: XYSCSS=420MPEG2 without
    // C gives mpeg1 0 and no label.
    if (!refused && colour != nullptr) {
        header.mpeg1 = colour->mpeg1;
        header.siting_label = colour_tag.empty() ? nullptr : colour->c_tag;
    }
    if (!refused && (header.width < 0 || header.height < 0)) {
        std::snprintf(reason, size, "The stream header gives no frame size (W and H)!");
        refused = true;
    }
    if (!refused && !has_rate) {
        std::snprintf(reason, size, "The stream header gives no frame rate (F)!");
        refused = true;
    }
    // A header line ended by CR LF went through a text conversion, which
    // changes the frames' bytes as well.
    if (refused && !text.empty() && text.back() == '\r') {
        constexpr std::string_view kCrLf =
            "\n  The header ends in CR LF: the stream went through a text conversion, which damages its frames too.";
        const std::size_t used = std::strlen(reason);
        // Appends the CR LF hint after the refusal, cut to the bytes left in reason, so the text
        // stays terminated.
        const std::size_t room = size - 1 - used;
        const std::size_t n = std::min(room, kCrLf.size());
        std::memcpy(reason + used, kCrLf.data(), n);
        reason[used + n] = '\0';
    }
    return refused ? reason : nullptr;
}

}  // namespace y4m
