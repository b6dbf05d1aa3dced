#include "modules/y4m/header.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace y4m {

namespace {

// A positive decimal int, the whole of `text`.
bool positive(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = 10 * v + (c - '0');
    }
    if (v < 1 || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "n:d" with n and d positive, or 0:0 when `zero_ok`.
bool ratio(std::string_view text, int& num, int& den, bool zero_ok)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view n = text.substr(0, colon);
    const std::string_view d = text.substr(colon + 1);
    if (zero_ok && n == "0" && d == "0") {
        num = 0;
        den = 0;
        return true;
    }
    return positive(n, num) && positive(d, den);
}

// "Bad <what> in the stream header: '<tag>'!"
const char* refuse(char* reason, std::size_t size, const char* what, std::string_view tag)
{
    std::snprintf(reason, size, "Bad %s in the stream header: '%.*s'!", what, static_cast<int>(tag.size()),
                  tag.data());
    return reason;
}

}  // namespace

const char* parse_header(const char* line, std::size_t length, Header& header, char* reason, std::size_t size)
{
    const std::string_view text(line, length);
    const std::string_view signature(kSignature);
    if (text.substr(0, signature.size()) != signature ||
        (text.size() > signature.size() && text[signature.size()] != ' ')) {
        std::snprintf(reason, size, "The input is not a YUV4MPEG2 stream (it does not begin with \"%s\")!",
                      kSignature);
        return reason;
    }
    bool has_rate = false;
    std::size_t at = signature.size();
    while (at < text.size()) {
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
            if (!positive(value, header.width))
                return refuse(reason, size, "frame width", tag);
            break;
        case 'H':
            if (!positive(value, header.height))
                return refuse(reason, size, "frame height", tag);
            break;
        case 'F':
            if (!ratio(value, header.fps, header.fps_div, false))
                return refuse(reason, size, "frame rate", tag);
            has_rate = true;
            break;
        case 'I':
            if (value.size() != 1 || std::strchr("ptbm", value[0]) == nullptr)
                return refuse(reason, size, "interlacing", tag);
            header.interlacing = value[0];
            break;
        case 'A':
            if (!ratio(value, header.aspect_num, header.aspect_den, true))
                return refuse(reason, size, "pixel aspect", tag);
            break;
        case 'C':
            if (value == "420jpeg")
                header.mpeg1 = 1;
            else if (value == "420mpeg2" || value == "420paldv")
                header.mpeg1 = 0;
            else {
                std::snprintf(reason, size,
                              "Colour space '%.*s' is not 4:2:0 with 8 bits; convert it upstream "
                              "(ffmpeg -pix_fmt yuv420p)!",
                              static_cast<int>(tag.size()), tag.data());
                return reason;
            }
            break;
        default:
            break;  // X and tags of later versions carry nothing for us
        }
    }
    if (header.width < 0 || header.height < 0) {
        std::snprintf(reason, size, "The stream header gives no frame size (W and H)!");
        return reason;
    }
    if (!has_rate) {
        std::snprintf(reason, size, "The stream header gives no frame rate (F)!");
        return reason;
    }
    return nullptr;
}

}  // namespace y4m
