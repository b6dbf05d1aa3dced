/*
 * Exercises the module chain through its public calls: options go in through dulm_add_import,
 * dulm_add_export and dulm_add_filter, then dulm_init and dulm_run are judged by the order of
 * events the test modules record and by the text captured from the log. Each test gets a fresh
 * chain, built after the test modules are registered and the shared event record is emptied. Tests
 * about the run empty the record again after init, so their expected lists hold only what the run
 * itself did.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/chain.h"
#include "tests/support/capture.h"
#include "tests/support/test_modules.h"

namespace {

using Strings = std::vector<std::string>;

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_test_modules();
        // The event record is shared by every test, so it is emptied here; otherwise earlier
        // tests' events would show in the compared lists.
        events().clear();
        chain_ = dulm_create();
    }
    void TearDown() override { dulm_destroy(chain_); }

    // Options as on the command line: "-i spec", "-o spec", "-f spec".
    bool add(const Strings& options)
    {
        for (const auto& option : options) {
            // Drops the switch and its blank: "-f t_rec@3-4" leaves "t_rec@3-4", so every option
            // needs that three-byte prefix.
            const std::string spec = option.substr(3);
            // The spec is stored before its pointer is taken; a deque keeps earlier elements in
            // place on push_back, so pointers already handed to the chain stay valid.
            specs_.push_back(spec);
            const char* text = specs_.back().c_str();
            // The second byte picks the call: i adds an import, o an export, anything else a
            // filter.
            const int ok = option[1] == 'i'   ? dulm_add_import(chain_, text)
                           : option[1] == 'o' ? dulm_add_export(chain_, text)
                                              : dulm_add_filter(chain_, text);
            // Stops at the first refused option, so the options after it are never added.
            if (ok == 0)
                return false;
        }
        return true;
    }

    Strings names() const
    {
        Strings out;
        // Walks from first through next, so the names come out in chain order.
        for (const Module* m = chain_->first; m != nullptr; m = m->next)
            out.emplace_back(m->desc->name);
        return out;
    }

    Chain* chain_ = nullptr;
    std::deque<std::string> specs_;  // modules keep pointers into their specification
};

}  // namespace

// Import first, export last, filters in the order given, whatever order the options came in; only
// the import is checked to hand frames on through dulm_out_image.
TEST_F(ChainTest, PlacementFollowsKindNotOrder)
{
    ASSERT_TRUE(add({"-o t_sink", "-f t_rec", "-i t_src", "-f t_hold"}));
    EXPECT_EQ(names(), (Strings{"t_src", "t_rec", "t_hold", "t_sink"}));
    EXPECT_EQ(chain_->last->out_image, nullptr);
    EXPECT_EQ(chain_->first->out_image, dulm_out_image);
}

// A later -i or -o replaces the earlier one, as the kept arguments n=2 show.
TEST_F(ChainTest, SecondImportOrExportReplacesTheFirst)
{
    ASSERT_TRUE(add({"-i t_src:n=1", "-o null", "-f t_rec", "-o t_sink", "-i t_src:n=2"}));
    EXPECT_EQ(names(), (Strings{"t_src", "t_rec", "t_sink"}));
    EXPECT_STREQ(chain_->first->args, "n=2");
}

// Both ends are checked before any module's init runs, so no event is recorded.
TEST_F(ChainTest, MissingImportOrExportFailsBeforeAnyInit)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-f t_rec", "-o t_sink"}));
    EXPECT_EQ(dulm_init(chain_), 0);
    EXPECT_EQ(log.text(), "[dulm_init] Error: Missing import module!\n");
    EXPECT_TRUE(events().empty());
}

TEST_F(ChainTest, MissingExportFails)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src", "-f t_rec"}));
    EXPECT_EQ(dulm_init(chain_), 0);
    EXPECT_EQ(log.text(), "[dulm_init] Error: Missing export module!\n");
}

// With range 3-4, frames 1, 2, 5 and 6 bypass t_rec; t_rec is finished right after frame 4, before
// frame 5, and modules close in chain order.
TEST_F(ChainTest, RangesPassFramesAroundAndFinishAtRangeEnd)
{
    ASSERT_TRUE(add({"-i t_src:n=6", "-f t_rec@3-4", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 1);
    EXPECT_EQ(events(), (Strings{"t_sink 1", "t_sink 2", "t_rec 3", "t_sink 3", "t_rec 4", "t_sink 4",
                                 "t_rec finish 4", "t_sink 5", "t_sink 6", "t_src close", "t_rec close",
                                 "t_sink close"}));
}

TEST_F(ChainTest, SingleFrameRangeIsProcessedThenFinished)
{
    ASSERT_TRUE(add({"-i t_src:n=6", "-f t_rec@5", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 1);
    EXPECT_EQ(events(), (Strings{"t_sink 1", "t_sink 2", "t_sink 3", "t_sink 4", "t_rec 5", "t_sink 5",
                                 "t_rec finish 5", "t_sink 6", "t_src close", "t_rec close", "t_sink close"}));
}

// The ranges reach past the three input frames, so the run finishes t_rec at frame 3; range 12
// never starts.
TEST_F(ChainTest, RangePastEndOfInputIsFinishedByTheRun)
{
    ASSERT_TRUE(add({"-i t_src:n=3", "-f t_rec@2-10,12", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 1);
    EXPECT_EQ(events(), (Strings{"t_sink 1", "t_rec 2", "t_sink 2", "t_rec 3", "t_sink 3", "t_rec finish 3",
                                 "t_src close", "t_rec close", "t_sink close"}));
}

// t_hold keeps both frames until its finish; only then do they reach t_rec, whose own finish
// follows.
TEST_F(ChainTest, HeldFramesFlowDuringAnEarlierFinish)
{
    ASSERT_TRUE(add({"-i t_src:n=2", "-f t_hold", "-f t_rec", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 1);
    EXPECT_EQ(events(), (Strings{"t_hold hold 1", "t_hold hold 2", "t_hold finish", "t_rec 1", "t_sink 1",
                                 "t_rec 2", "t_sink 2", "t_rec finish 2", "t_src close", "t_hold close",
                                 "t_rec close", "t_sink close"}));
}

// The rate change with a range is refused in t_fail's init; the modules already initialized and
// t_fail are closed, t_sink is not.
TEST_F(ChainTest, RateChangeWithRangesIsRefused)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src", "-f t_rec", "-f t_fail@2:fps=50", "-o t_sink"}));
    EXPECT_EQ(dulm_init(chain_), 0);
    EXPECT_EQ(log.text(),
              "[dulm_init] Error: Module 't_fail' changes FPS, so can't have ranges!\n"
              "[dulm_init] Error: Init failed on 't_fail'!\n");
    EXPECT_EQ(events(), (Strings{"t_src init", "t_rec init", "t_src close", "t_rec close", "t_fail close"}));
}

TEST_F(ChainTest, RateChangeWithoutRangesIsAccepted)
{
    ASSERT_TRUE(add({"-i t_src", "-f t_fail:fps=50", "-o t_sink"}));
    EXPECT_EQ(dulm_init(chain_), 1);
    EXPECT_EQ(chain_->last->fps, 50);
    EXPECT_EQ(chain_->last->width, 16);
}

// Only t_src and the failing t_fail are closed; t_rec and t_sink see neither init nor close.
TEST_F(ChainTest, FailedInitClosesModulesThatSetClose)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src", "-f t_fail:init=0", "-f t_rec", "-o t_sink"}));
    EXPECT_EQ(dulm_init(chain_), 0);
    EXPECT_EQ(log.text(), "[dulm_init] Error: Init failed on 't_fail'!\n");
    EXPECT_EQ(events(), (Strings{"t_src init", "t_fail init fails", "t_src close", "t_fail close"}));
}

TEST_F(ChainTest, MissingProcessImageIsReported)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src", "-f t_lazy", "-o t_sink"}));
    EXPECT_EQ(dulm_init(chain_), 0);
    EXPECT_EQ(log.text(),
              "[dulm_init] Error: Module 't_lazy' did not provide 'process_image'!\n"
              "[dulm_init] Error: Init failed on 't_lazy'!\n");
}

// A failing import still gets the downstream finish, with 0 frames, and every module is closed,
// but the run returns 0.
TEST_F(ChainTest, ImportFailureStillFinishesAndCloses)
{
    ASSERT_TRUE(add({"-i t_src:n=5,fail=1", "-f t_rec", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 0);
    EXPECT_EQ(events(), (Strings{"t_src fails", "t_rec finish 0", "t_src close", "t_rec close", "t_sink close"}));
}

// A failure on frame 2 ends the run: no finish is recorded, yet all modules are closed.
TEST_F(ChainTest, DownstreamFailureStopsTheRun)
{
    ASSERT_TRUE(add({"-i t_src:n=5", "-f t_fail:at=2", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 0);
    EXPECT_EQ(events(), (Strings{"t_sink 1", "t_fail fails 2", "t_src close", "t_fail close", "t_sink close"}));
}

// Every frame passes, yet a close returning 0 makes the run return 0.
TEST_F(ChainTest, FailingCloseFailsACompleteRun)
{
    ASSERT_TRUE(add({"-i t_src:n=2", "-f t_fail:close=0", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    EXPECT_EQ(dulm_run(chain_), 0);
}

// Both ends count 4 for 4 input frames: handing frames on adds nothing to the import's own count.
TEST_F(ChainTest, OutImageNeverCountsForTheImport)
{
    ASSERT_TRUE(add({"-i t_src:n=4", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    EXPECT_EQ(dulm_run(chain_), 1);
    EXPECT_EQ(chain_->first->frame_count, 4);
    EXPECT_EQ(chain_->last->frame_count, 4);
}

// With t_rec's count at 2147483646 its first frame is number 2147483647, its range; one more would
// pass the int limit, so the run fails after finishing and closing.
TEST_F(ChainTest, FrameCounterStopsAtTheIntLimit)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src:n=3", "-f t_rec@2147483647", "-o t_sink"}));
    ASSERT_EQ(dulm_init(chain_), 1);
    Module* rec = chain_->first->next;
    rec->frame_count = 2147483646;
    events().clear();
    EXPECT_EQ(dulm_run(chain_), 0);
    // Frame 2147483647 is the one-frame range; the next would wrap.
    EXPECT_EQ(events(), (Strings{"t_rec 1", "t_sink 1", "t_rec finish 1", "t_src close", "t_rec close",
                                 "t_sink close"}));
    EXPECT_EQ(log.text(), "[dulm_out_image] Error: Too many frames for 't_rec' (the limit is 2147483647)!\n");
}

// With nothing after the import, handing on a frame fails and names the module where the chain
// ends.
TEST_F(ChainTest, BrokenChainIsReported)
{
    CapturedLog log;
    ASSERT_TRUE(add({"-i t_src"}));
    Image444 image{};
    EXPECT_EQ(dulm_out_image(chain_->first, &image), 0);
    EXPECT_EQ(log.text(), "[dulm_out_image] Error: Broken filter chain after 't_src'!\n");
}
