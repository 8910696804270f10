// The window's commands on stand-ins for the controls, the desktop and the TFTP client, started
// in a start-up folder of their own, for the tests of the commands.
#pragma once

#include <gtest/gtest.h>

#include "mainunit/windowcommands.h"
#include "platform/donesignal.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/fakesurface.h"
#include "support/testutil.h"

namespace cvr30::test {

/// Commands on a fresh start-up folder, the help box already shown and forgotten; otherDir is
/// a folder for the files a test opens.
class FreshCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.currentDir = startDir.path();
        commands.StartUp();
        desktop.boxes.clear();
    }

    TempDir startDir;
    TempDir otherDir;
    FakeDesktop desktop;
    FakeSurface surface;
    ScriptedClient client;
    BlockingSignalWaiter lookupWaiter;
    WindowCommands commands{desktop, surface, client, lookupWaiter};
};

}  // namespace cvr30::test
