#pragma once
// A D-Bus session bus of the test's own, with no service files: nothing is
// started on demand, the services the test registers are the only ones.

#include "tests/support/TestSupport.h"

#include <string>
#include <sys/types.h>

class SessionBus {
public:
    // Starts the bus daemon; Address() is empty (and a test failure recorded) when it cannot.
    SessionBus();
    // Ends the daemon.
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& Address() const { return address; }

private:
    testsupport::TempDir folder;
    std::string address;
    pid_t pid = 0;
};
