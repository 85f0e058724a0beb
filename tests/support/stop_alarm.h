// A real SIGALRM that asks the running search to stop, as a user's signal would.
#pragma once

#include <csignal>

// While it lives, SIGALRM sets search_stop_requested; the handler found before is put back and
// the request cleared when it goes out of scope.
class Stop_alarm {
  public:
    Stop_alarm();
    ~Stop_alarm();
    Stop_alarm(const Stop_alarm&) = delete;
    Stop_alarm& operator=(const Stop_alarm&) = delete;

    // Clears the request and has the signal arrive after this many microseconds of real time.
    void arm(long microseconds);

  private:
    struct sigaction previous_ = {};
};
