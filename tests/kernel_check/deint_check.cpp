// The kernel check of the deinterlacer's rebuild family.
#include "modules/rodizirer/dsp.h"
#include "tests/support/kernel_check.h"

namespace kernel_check {

TEST_P(KernelCheck, Deinterlacing)
{
    const Tables<rodizirer::DeintKernels> tables(isa());
    for_each_width({4, 60, 255}, [&](const RowCase& c) {
        // Three neighbouring rows drawn one after the other from the same input source.
        const Bytes above = input.bytes(c.bytes, c.wobble);
        const Bytes own = input.bytes(c.bytes, c.wobble);
        const Bytes below = input.bytes(c.bytes, c.wobble);
        const Bytes marks = input.marks(c.bytes, 2, 255);
        ASSERT_TRUE(tables.call_and_compare(c.where("interpolate_row"), [&](const auto& dsp, std::uint8_t) {
            // Out starts as a copy of the marks, the same for every ISA, and is compared after the
            // call.
            Bytes out = marks;
            dsp.interpolate_row(out.data(), above.data(), own.data(), below.data(), c.width);
            return out;
        }));

        // The motion-adaptive rebuild: the kept field of the frames around
        // equal to this one's but for a few bytes (or wholly), so that held
        // pixels, held spans and moving ones all occur.
        std::vector<Bytes> fields;
        for (int i = 0; i < 12; ++i)
            fields.push_back(input.bytes(c.bytes, c.wobble));
        // Zero changes keeps the neighbouring frames equal to above and below; larger counts alter
        // up to that many bytes.
        for (const int changes : {0, 1, 8, c.width}) {
            std::vector<Bytes> around = {above, below, above, below};
            // Each change picks one of the four rows and a byte position modulo c.bytes, then a
            // new value.
            for (int k = 0; k < changes; ++k)
                around[input.next() % 4][input.next() % c.bytes] = static_cast<std::uint8_t>(input.next());
            // The two bits of real give have_prev and have_next: 0 neither, 3 both.
            for (const int real : {0, 1, 2, 3}) {
                rodizirer::AdaptiveRows rows{};
                // The current rows are field 0, above, below and field 1; prev and next come from
                // around, and before and after take fields 2 to 6 and 7 to 11, so all twelve are
                // used.
                rows.cur[0] = fields[0].data();
                rows.cur[1] = above.data();
                rows.cur[2] = below.data();
                rows.cur[3] = fields[1].data();
                rows.prev[0] = around[0].data();
                rows.prev[1] = around[1].data();
                rows.next[0] = around[2].data();
                rows.next[1] = around[3].data();
                for (std::size_t i = 0; i < 5; ++i) {
                    rows.before[i] = fields[2 + i].data();
                    rows.after[i] = fields[7 + i].data();
                }
                rows.have_prev = (real & 1) != 0;
                rows.have_next = (real & 2) != 0;
                ASSERT_TRUE(tables.call_and_compare(c.where("adaptive_row") + " changes " + std::to_string(changes),
                                                    [&](const auto& dsp, std::uint8_t fill) {
                                                        // Out is first filled with the byte the comparison
                                                        // supplies, then written by the kernel.
                                                        Bytes out(c.bytes, fill);
                                                        dsp.adaptive_row(out.data(), rows, c.width);
                                                        return out;
                                                    }));
            }
        }
    });
}

}  // namespace kernel_check
