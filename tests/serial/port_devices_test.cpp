// Which device a port gets, and a port whose device is missing or refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "serial/serial_ports.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

TEST(MissingDevice, PortIsAbsentAndSaysSoOnce) {
  TestSystem sys;
  System& system = *sys;
  // An ordinary file exists but is no terminal, so COM2 fails for another reason than COM1's
  // missing path.
  sys.host.directory.Write("plain", "not a tty");
  ConfigurePortDevice(system, 0, "/nonexistent/ttyUSB7");
  ConfigurePortDevice(system, 1, sys.host.directory.File("plain").c_str());
  InstallPorts(system);
  ProgramPorts(system);
  EXPECT_FALSE(PortPresent(system, 0));
  EXPECT_FALSE(PortPresent(system, 1));
  KickTransmitters(system);
  // Reads the row afresh at each call, so the same lambda serves before and after it is blanked.
  auto row = [&] {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
    }
    return text;
  };
  // With both absent, the one row names both with their paths' ends and
  // their reasons: neither notice hides the other.
  EXPECT_NE(row().find(" COM1: ...USB7: No such file or directory  COM2: ..."), std::string::npos) << row();
  EXPECT_NE(row().find("ain: not a terminal device"), std::string::npos) << row();
  // Blanks the row so that a notice put up again by the second kick would be seen.
  for (int column = 0; column < kScreenColumns; ++column) system.screen.cells.Write(kScreenRows - 1, column, Cell{});
  KickTransmitters(system);
  EXPECT_EQ(row(), std::string(kScreenColumns, ' '));
  // With no device behind the ports, receiving gives kNoByte, and sending, a line cut, a break and
  // uninstalling must still return.
  SendByte(system, 0, 'a');
  EXPECT_EQ(GetByte(system, 0), kNoByte);
  LineCut(system, 0);
  SendBreak(system, 1);
  UninstallPorts(system);
}

TEST(MissingDevice, OneAbsentPortGivesTheReason) {
  TestSystem sys;
  sys.host.directory.Write("plain", "not a tty");
  // A port set to none is left out of the notice, so COM2 has the row to itself and gets the
  // longer wording.
  ConfigurePortDevice(*sys, 0, "none");
  ConfigurePortDevice(*sys, 1, sys.host.directory.File("plain").c_str());
  InstallPorts(*sys);
  KickTransmitters(*sys);
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text += static_cast<char>(sys->screen.cells.Read(kScreenRows - 1, column).character);
  EXPECT_NE(text.find("COM2 absent"), std::string::npos);
  EXPECT_NE(text.find("not a terminal device"), std::string::npos);
  EXPECT_EQ(text.find("COM1"), std::string::npos);
}

TEST(MissingDevice, NoneIsAbsentWithoutANotice) {
  TestSystem sys;
  ConfigurePortDevice(*sys, 0, "none");
  ConfigurePortDevice(*sys, 1, "none");
  InstallPorts(*sys);
  KickTransmitters(*sys);
  EXPECT_FALSE(PortPresent(*sys, 0));
  // Column 1 is where the C of COM would stand, because the notice starts with a blank.
  EXPECT_EQ(sys->screen.cells.Read(kScreenRows - 1, 1).character, ' ');
}

// A port named on the command line alone: the other is not opened, since
// opening a port raises its DTR and RTS.
TEST(DefaultDevice, TheOtherPortStaysClosedWhenOneIsNamed) {
  // Clears what the environment running the tests may have set, which would name a port as well.
  unsetenv("PELIOTRE_COM1");
  unsetenv("PELIOTRE_COM2");
  for (int named = 0; named < 2; ++named) {
    TestSystem sys;
    ConfigurePortDevice(*sys, named, "loopback");
    InstallPorts(*sys);
    EXPECT_TRUE(PortPresent(*sys, named));
    // named ^ 1 is the other port: 0 gives 1 and 1 gives 0.
    EXPECT_STREQ(sys->serial.port[named ^ 1].device_path, "none") << "named COM" << named + 1;
    EXPECT_FALSE(PortPresent(*sys, named ^ 1));
    UninstallPorts(*sys);
  }
  // Naming a port through the environment counts like naming it in a call: COM1 then falls back to
  // none.
  setenv("PELIOTRE_COM2", "loopback", 1);
  TestSystem sys;
  InstallPorts(*sys);
  EXPECT_STREQ(sys->serial.port[0].device_path, "none");
  EXPECT_TRUE(PortPresent(*sys, 1));
  UninstallPorts(*sys);
  // The environment belongs to the whole process, so later tests would otherwise see this value.
  unsetenv("PELIOTRE_COM2");
}

}  // namespace
}  // namespace peliotre::testing
