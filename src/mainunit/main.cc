// cvr30conv: the window. It reads no arguments; the directory it starts in receives the
// output files.
#include <QApplication>
#include <QFile>

#include "mainunit/mainform.h"
#include "mainunit/settings.h"
#include "platform/qt/qtdesktop.h"

int main(int argc, char** argv) {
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
