// The module contract: the record every import, filter and export module
// lives in, and the table of host operations copied into each of them.
// Modules reach the framework only through their own copy of the table.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "image/image.h"

#define DULM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

struct Module;
struct ParamDesc;
struct HelpOps;

// The 18 host operations, in their fixed slot order.
struct HostServices {
    std::uint8_t* (*image420_init)(Image420* img, int width, int height, std::uint8_t* buffer);
    std::uint8_t* (*image444_init)(Image444* img, int width, int height, std::uint8_t* buffer);
    int (*image_copy)(Image444* dst, const Image444* src);
    int (*upsample_mpeg1)(Image444* dst, const Image420* src);
    int (*upsample_mpeg2)(Image444* dst, const Image420* src);
    int (*downsample_mpeg1)(Image420* dst, const Image444* src);
    int (*downsample_mpeg2)(Image420* dst, const Image444* src);
    void (*chroma_to_progressive)(Image444* img);
    void (*chroma_to_interlaced)(Image444* img);
    int (*read_input)(void* buffer, int count);
    int (*write_output)(const void* buffer, int count);
    void (*log_error)(const char* format, ...) DULM_PRINTF(1, 2);
    void (*log_warning)(const char* format, ...) DULM_PRINTF(1, 2);
    void (*log_message)(const char* format, ...) DULM_PRINTF(1, 2);
    void (*log_vmessage)(const char* format, std::va_list args) DULM_PRINTF(1, 0);
    int (*dulm_parse_args)(void* settings, const char* text, const ParamDesc* table, const char* tag);
    void* (*host_alloc)(std::size_t size, const char* tag);
    void (*host_free)(void* memory);
};

using ModuleInitFn = int (*)(Module* module);
using ModuleHelpFn = void (*)(const HelpOps* ops);
using ImageFn = int (*)(Module* module, Image444* image);
using CloseFn = int (*)(Module* module);

// A registered module: what the command line can name.
struct ModuleDesc {
    char name[32];
    ModuleInitFn init;
    ModuleHelpFn help;
    ModuleDesc* next;
};

// One module parameter: every value is a signed 32-bit int stored at
// `offset` inside the module's settings record. Tables end with a null name.
struct ParamDesc {
    const char* name;
    int def;
    int offset;
    void (*help)(const ParamDesc* param, const HelpOps* ops);
};

// How the stream's frames were made, handed down the chain with size and
// rate: each module sees what the modules before it left, and may change it.
enum StreamScan : int {
    kScanProgressive = 0,
    kScanTopFirst = 1,     // interlaced or telecined, top field first
    kScanBottomFirst = 2,  // interlaced or telecined, bottom field first
    kScanMixed = 3,
};

struct StreamInfo {
    int scan;        // a StreamScan
    int aspect_num;  // pixel aspect ratio; 0:0 when unknown
    int aspect_den;
    int mpeg1;       // chroma siting of the source: 1 centred (MPEG-1), 0 the MPEG-2 siting
    // How the source names its chroma siting (a YUV4MPEG2 C tag such as
    // "420jpeg" or "420"); null when it names none.
    const char* siting_label;
    // The source's own extra tags (YUV4MPEG2 X tags), space-separated, to be
    // written again by an export of the same kind; null when there are none.
    // Owned by the import module: valid until it is closed, so a module that
    // needs them later copies them in its init.
    const char* tags;
    // Frames the stream holds, when the source says (XLENGTH); -1 unknown. A
    // filter that changes the frame rate changes the count: unless it sets
    // the new count itself, the chain makes it unknown.
    int length;
};

// One module instance in the chain.
struct Module {
    HostServices host;
    const ModuleDesc* desc;
    ModuleInitFn init;
    const char* args;        // parameter string, points into the command line
    int frame_count;         // images offered to this module, the first is 1
    int bypass;              // 1 while images pass around the module
    int* ranges;             // (first, last) pairs ended by -1, stored after the record
    int* range_cursor;       // next range boundary to be reached
    ImageFn out_image;       // passes an image downstream
    Module* next;
    void* priv;
    int width;
    int height;
    int fps;
    int fps_div;
    StreamInfo stream;
    ImageFn process_image;
    ImageFn finish;
    CloseFn close;
};

// The eight help-printing operations handed to a module's help operation.
struct HelpOps {
    void (*print)(const char* format, ...) DULM_PRINTF(1, 2);
    void (*module)(const char* name, const char* version, const char* author,
                   const char* description, const char* extra, const ParamDesc* params);
    void (*params)(const ParamDesc* params);
    void (*params_header)();
    void (*int_param)(const char* name, const char* description, const char* extra,
                      int def, int minimum, int maximum);
    // Followed by `count` pairs (int value, const char* label).
    void (*enum_param)(const char* name, const char* description, const char* extra,
                       int def, int count, ...);
    void (*bool_param)(const char* name, const char* description, const char* extra,
                       int def, const char* label0, const char* label1);
    void (*end)();
};

// Version and author every built-in module reports.
inline constexpr const char* kModuleVersion = "0.1";
inline constexpr const char* kModuleAuthor = "the dulm developers";
