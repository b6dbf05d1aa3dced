// Standard input and standard output as the byte streams of the video:
// whole reads and writes of frames and stream headers, and what the
// progress line needs to know of the input.
#pragma once

#include <cstdint>

// Makes the standard streams ready for frames of `frame_bytes`: pipes are
// enlarged (up to the system's limit) so that a frame crosses them in few
// wake-ups instead of 64 KiB pieces. Nothing else is needed on Linux for
// raw byte transfer.
void prepare_streams(int frame_bytes);

// One read or write of count bytes on the standard streams; each returns
// the bytes moved. A read returns fewer at the end of input, and -1 (with
// errno set) when reading failed; a write returns fewer when writing
// failed, with errno set. Signals that interrupt them do not end them.
int read_input(void* buffer, int count);
int write_output(const void* buffer, int count);

// Bytes read from standard input so far.
std::int64_t input_bytes_read();

// Bytes standard input still holds when it is a regular file (from where
// it stands), else -1.
std::int64_t input_bytes_left();
