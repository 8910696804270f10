// Helpers for tests of Qt widgets: a GoogleTest main with a QApplication, and a way to act on
// a modal box or dialog while its exec() runs.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

namespace cvr30::test {

/// Runs action on the next modal widget that opens, from the event loop that its exec()
/// runs. The action is expected to close it; one that does not is a test failure, and the
/// widget is then closed after a few seconds so that the test goes on. When no modal widget
/// opens within a few seconds, that is a failure too.
void OnNextModal(std::function<void(QWidget*)> action);

/// The child of parent of that object name (a control of a form, found by its name); throws
/// when there is none, which fails the test.
template <class T>
T* Child(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return child;
}

/// Lets the event loop run until condition holds or a few seconds have passed; returns it.
bool WaitUntil(const std::function<bool()>& condition);

}  // namespace cvr30::test
