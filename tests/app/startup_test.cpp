/*
 * Runs a frame function through run_guarded and checks that an error inside it prints one line and
 * still yields true, which keeps the loop going. A plain false from the frame is passed on.
 */
#include <gtest/gtest.h>

#include "console/con.h"
#include "console/settings.h"
#include "core/array.h"
#include "app/startup.h"

using namespace zk;  // NOLINT: test brevity

TEST(FrameLoop, AnErrorInsideAFramePrintsOneFatalLineAndTheLoopGoesOn) {
    int saved = set_debuglog;
    set_debuglog = 0;
    static int calls = 0;
    calls = 0;
    auto failing = []() -> bool {
        ++calls;
        // Three elements, so the valid indexes are 0 to 2.
        Array<int> table(3);
        return table[3] == 0;  // out of range
    };
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(run_guarded(failing));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "FATAL ERROR: Attempt to index array element beyond array length\n");
    }
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(run_guarded([]() { return false; }));
    set_debuglog = saved;
}
