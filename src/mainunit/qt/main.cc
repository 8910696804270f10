// cvr30conv: the window. It reads no arguments; the directory it starts in receives the
// output files.
#include <QApplication>
#include <QFile>

#include "mainunit/qt/mainform.h"
#include "mainunit/settings.h"
#include "platform/files.h"
#include "platform/qt/qtdesktop.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed stdout or stderr must never become an output file,
    // and a write past a size limit fails with "Disk full" instead of ending the program.
    cvr30::EnsureStandardStreams();
    cvr30::IgnoreWriteSignals();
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
