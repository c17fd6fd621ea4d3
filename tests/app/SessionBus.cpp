/*
 * Starts a private dbus-daemon from a configuration written into a temporary folder, reads the bus
 * address and daemon pid it prints, and sends the daemon SIGTERM when the object is destroyed.
 */
#include "tests/app/SessionBus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

SessionBus::SessionBus()
{
    const std::string config = folder.File("bus.conf");
    std::ofstream(config) << kBusConfig;
    std::string printed;
    EXPECT_EQ(testsupport::RunCommand("dbus-daemon --config-file=" + testsupport::ShellQuote(config) +
                                          " --fork --print-address=1 --print-pid=1",
                                      &printed),
              0);
    std::istringstream lines(printed);
    // Both --print options write to descriptor 1; the first line is taken as the address and the
    // number after it as the pid.
    std::getline(lines, address);
    lines >> pid;
    EXPECT_FALSE(address.empty());
    EXPECT_GT(pid, 0);
}

SessionBus::~SessionBus()
{
    // pid stays 0 when the daemon could not start or its pid could not be read, so no signal is
    // sent then.
    if (pid > 0) {
        kill(pid, SIGTERM);
    }
}
