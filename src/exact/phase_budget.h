// The processor time that the exact phase may still use, and the stop that a signal requests.
//
// Time is measured as every reported time is (seconds_since_start), so a run under a
// deterministic clock repeats itself; each query of the budget reads the clock once.
#pragma once

class Phase_budget {
  public:
    // A budget that ends `seconds` processor seconds after now.
    explicit Phase_budget(double seconds);

    // True once the phase must end: its time is used up or SIGINT/SIGTERM asked for a stop.
    bool exhausted() const;

    // Processor seconds left, 0 once exhausted.
    double seconds_left() const;

    // Processor seconds since start_t at which the phase ends.
    double end() const { return end_; }

  private:
    double end_;
};
