// Which console control events stop a run: the Windows program's break
// handler asks this, and Wine does not deliver Ctrl+Break, so it is held here.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(ConsoleEvents, CtrlCAndCtrlBreakStopTheRunAndNothingElseDoes) {
    struct Case {
        uint32_t event;
        bool stops;
    };
    const Case cases[] = {
        {platform::CONSOLE_CTRL_C, true},
        {platform::CONSOLE_CTRL_BREAK, true},
        {platform::CONSOLE_CLOSE, false},
        {platform::CONSOLE_LOGOFF, false},
        {platform::CONSOLE_SHUTDOWN, false},
        {3, false},
        {4, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::console_event_stops_run(c.event), c.stops) << "event " << c.event;
}

}  // namespace
