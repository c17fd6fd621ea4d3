#pragma once
// A request to stop reading a movie, shared by whoever may stop the read and
// the input being read. It can exist before the input is opened, so an open
// that stalls can be stopped as well as a read. Any thread.

#include <atomic>

class InterruptFlag {
public:
    void Raise() { raised_.store(true, std::memory_order_relaxed); }
    bool Raised() const { return raised_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> raised_ {false};
};
