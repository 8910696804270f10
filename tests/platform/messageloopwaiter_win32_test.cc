// The window's wait for a child, or for work on another thread, on Windows: messages are handled
// while it waits, a child's end (the work's done signal) ends it, and the application's quitting
// or a stop asked for ends it first.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/win32.h"

#include "platform/donesignal.h"
#include "platform/process.h"
#include "platform/win32text.h"
#include "platform/win32ui/messageloopwaiter.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

constexpr UINT Ping = WM_APP + 1;

// A window of this thread that counts the pings it handles and quits the application at the
// third, as the main window's closing does.
struct PingWindow {
    PingWindow() {
        WNDCLASSW counter = {};
        counter.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) -> LRESULT {
            if (message == Ping) {
                auto* self =
                    reinterpret_cast<PingWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
                if (++self->pings == 3 && self->quitAtThird) {
                    ::PostQuitMessage(7);
                }
                if (self->onPing) {
                    self->onPing(self->pings);
                }
                return 0;
            }
            return ::DefWindowProcW(window, message, wParam, lParam);
        };
        counter.hInstance = ::GetModuleHandleW(nullptr);
        counter.lpszClassName = L"cvr30PingWindow";
        ::RegisterClassW(&counter);
        handle = ::CreateWindowExW(0, L"cvr30PingWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   counter.hInstance, nullptr);
        ::SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PingWindow() { ::DestroyWindow(handle); }

    HWND handle = nullptr;
    int pings = 0;
    bool quitAtThird = false;
    std::function<void(int pings)> onPing;
};

/// A child that ends by itself with the exit code 5.
SpawnResult StartEndingChild() {
    return SpawnProgram({"cmd.exe", "/c", "exit", "5"});
}

/// A child that runs until it is ended: the tests' stand-in client waiting for a gate file that
/// never comes.
SpawnResult StartWaitingChild(const test::TempDir& dir) {
    ::SetEnvironmentVariableW(L"FAKE_TFTP_GATE", win32::Widen(dir / "never").c_str());
    const SpawnResult child = SpawnProgram({CVR30_STANDIN_TFTP});
    ::SetEnvironmentVariableW(L"FAKE_TFTP_GATE", nullptr);
    return child;
}

TEST(MessageLoopWaiterTest, GivesTheExitCodeOfAChildThatEndsAndHandlesMessagesMeanwhile) {
    PingWindow window;
    for (int i = 0; i < 2; ++i) {
        ::PostMessageW(window.handle, Ping, 0, 0);
    }
    const SpawnResult child = StartEndingChild();
    ASSERT_TRUE(child.Started());
    MessageLoopWaiter waiter;
    EXPECT_EQ(waiter.Wait(child.child), 5);
    EXPECT_EQ(window.pings, 2);
    MSG quit;
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// Quitting (the main window closed) ends the wait and the child, so that nothing of the fetch
// outlives the window, and the quit reaches the program's own loop.
TEST(MessageLoopWaiterTest, EndsWhenTheApplicationQuitsAndPassesTheQuitOn) {
    PingWindow window;
    window.quitAtThird = true;
    for (int i = 0; i < 3; ++i) {
        ::PostMessageW(window.handle, Ping, 0, 0);
    }
    test::TempDir dir;
    const SpawnResult child = StartWaitingChild(dir);
    ASSERT_TRUE(child.Started());
    // A handle of the test's own: the wait closes the child's once it has collected it.
    HANDLE process = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(child.child.id),
                                  ::GetCurrentProcess(), &process, SYNCHRONIZE, FALSE, 0));
    MessageLoopWaiter waiter;
    EXPECT_FALSE(waiter.Wait(child.child).has_value());
    EXPECT_EQ(window.pings, 3);
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
    EXPECT_EQ(::WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the child still runs";
    ::CloseHandle(process);
}

// Work on another thread that ends while nothing else comes: its signal wakes the wait.
TEST(MessageLoopWaiterTest, HandlesMessagesUntilAnotherThreadSetsTheSignal) {
    PingWindow window;
    std::promise<void> pinged;
    window.onPing = [&](int pings) {
        if (pings == 2) {
            pinged.set_value();
        }
    };
    for (int i = 0; i < 2; ++i) {
        ::PostMessageW(window.handle, Ping, 0, 0);
    }
    DoneSignal done;
    std::thread worker([&done, handled = pinged.get_future()]() mutable {
        handled.wait();  // set only once the wait has handled both messages
        done.Set();
    });
    MessageLoopWaiter waiter;
    EXPECT_TRUE(waiter.Wait(done));
    worker.join();
    EXPECT_EQ(window.pings, 2);
    MSG quit;
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// Quitting, and a stop that the window asks for, each end a wait for a signal that is never set;
// the quit reaches the program's own loop.
TEST(MessageLoopWaiterTest, AQuitOrAStopEndsTheWaitForASignal) {
    PingWindow window;
    window.quitAtThird = true;
    for (int i = 0; i < 3; ++i) {
        ::PostMessageW(window.handle, Ping, 0, 0);
    }
    const DoneSignal never;
    MessageLoopWaiter waiter;
    EXPECT_FALSE(waiter.Wait(never));
    EXPECT_EQ(window.pings, 3);
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);

    bool stop = false;
    window.onPing = [&](int) { stop = true; };
    ::PostMessageW(window.handle, Ping, 0, 0);
    waiter.SetStopCheck([&] { return stop; });
    EXPECT_FALSE(waiter.Wait(never));
    EXPECT_TRUE(stop);
    EXPECT_FALSE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace
}  // namespace cvr30
