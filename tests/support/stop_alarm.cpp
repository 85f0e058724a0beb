/*
 * Turns a real-time timer into the search's stop request through a SIGALRM handler.
 */
#include "support/stop_alarm.h"

#include "state/stop_flags.h"

#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

extern "C" void request_stop(int) {
    search_stop_requested = 1;
}

} // namespace

Stop_alarm::Stop_alarm() {
    struct sigaction action = {};
    action.sa_handler = request_stop;
    EXPECT_EQ(sigaction(SIGALRM, &action, &previous_), 0);
}

Stop_alarm::~Stop_alarm() {
    search_stop_requested = 0;
    sigaction(SIGALRM, &previous_, nullptr);
}

void Stop_alarm::arm(long microseconds) {
    search_stop_requested = 0;
    // The interval stays zero, so the timer fires once: 1500000 becomes 1 s and 500000
    // microseconds. An argument of 0 disarms it.
    struct itimerval timer = {};
    timer.it_value.tv_sec = microseconds / 1000000;
    timer.it_value.tv_usec = microseconds % 1000000;
    EXPECT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
}
