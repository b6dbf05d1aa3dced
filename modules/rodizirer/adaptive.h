// Mode 4: motion-adaptive deinterlacing of the whole frame. One field of
// the frame is kept as it is; every row of the other is rebuilt from the
// kept field and the opposite fields just before and after it in time.
#pragma once

#include "image/image.h"

namespace rodizirer {

struct FieldChoice {
    int kept_parity;  // 0: the even rows (top field) are kept; 1: the odd rows
    bool kept_first;  // whether the kept field is the first of its frame in time
};

// Which of the frames around are real ones, not the frame itself standing
// in for them at the ends of a sequence.
struct Neighbours {
    bool prev;
    bool next;
};

// Writes the rebuilt frame `cur` into `out` (same geometry, at least 2
// rows), with `prev` and `next` the frames around it.
void deint_adaptive(Image444& out, const Image444& prev, const Image444& cur, const Image444& next, FieldChoice field,
                    Neighbours real);

}  // namespace rodizirer
