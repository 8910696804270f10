// cvr30conv: the window. Besides --help and --version, which answer without a window, it reads
// no arguments of its own; the directory it starts in receives the output files.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvr30conv/version.h"
#include "mainunit/qt/mainform.h"
#include "mainunit/settings.h"
#include "platform/files.h"
#include "platform/qt/qtdesktop.h"
#include "platform/signals.h"

namespace {

constexpr const char* Help =
    "usage: cvr30conv [--help|--version]\n"
    "\n"
    "Shows the window that turns the phonebook of a CVR30 configuration file (cfgtxtfile)\n"
    "into cvr50users.csv, cvr50inboundroutes.csv and cvr50Administrators.txt, for a CVR50.\n"
    "File, Open local file converts a file on disk; File, Connect to Corvindex fetches the\n"
    "file from the device (TFTP) first. The three files go to the folder that cvr30conv was\n"
    "started from, readable by their owner only.\n"
    "\n"
    "Without a display, convert with cvr30convert(1) instead.\n";

// A display that Qt can show the window on: an X server or a Wayland compositor, or a platform
// chosen by hand (QT_QPA_PLATFORM, such as offscreen).
bool DisplayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is read: the memory of a run holds every password.
    cvr30::TurnOffCoreDumps();
    // Before anything is opened: a closed stdout or stderr must never become an output file,
    // and a write past a size limit fails with "Disk full" instead of ending the program.
    cvr30::EnsureStandardStreams();
    cvr30::IgnoreWriteSignals();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Help, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cvr30conv %s\n%s", CVR30_VERSION, CVR30_VERSION_NOTICE);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!DisplayAvailable()) {
        std::fputs(
            "cvr30conv: there is no display (DISPLAY and WAYLAND_DISPLAY are unset), so the "
            "window cannot start.\n"
            "Convert without a window instead: cvr30convert [-v] [-o DIR] FILE\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("cvr30conv"));
    cvr30::QtDesktop desktop(cvr30::ApplicationTitle(
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()));
    cvr30::TCVR30Conv CVR30Conv(desktop);  // shows the help box before the window
    desktop.SetMainWindow(&CVR30Conv);
    CVR30Conv.show();
    QApplication::exec();
    return 0;
}
