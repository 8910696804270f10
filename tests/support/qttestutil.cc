/*
 * Lets a test act while a modal exec() blocks it, and lets it wait for a condition without
 * stopping the event loop. Both poll on a short interval and give up after the same patience, so a
 * stuck window becomes a test failure instead of a hang.
 */
#include "support/qttestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace cvr30::test {

namespace {

constexpr int PollMs = 10;
constexpr int PatienceMs = 5000;

}  // namespace

void OnNextModal(std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            if (waited->elapsed() > PatienceMs) {
                poll->deleteLater();
                poll->stop();
                ADD_FAILURE() << "no modal box or dialog opened";
            }
            return;
        }
        // Stopped before the action runs: an action that spins the event loop would otherwise let
        // the timer fire again and act twice.
        poll->stop();
        poll->deleteLater();
        // Becomes null once the widget is deleted, so the late check below never touches a dead
        // one.
        QPointer<QWidget> guard(modal);
        action(modal);
        QTimer::singleShot(PatienceMs, qApp, [guard] {
            if (guard != nullptr && guard->isVisible()) {
                ADD_FAILURE() << "the modal " << guard->metaObject()->className()
                              << " was not closed";
                if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
                    dialog->done(QDialog::Rejected);
                }
            }
        });
    });
    poll->start(PollMs);
}

bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < PatienceMs) {
        QTest::qWait(PollMs);
    }
    // Asked once more, so a condition met during the last wait still counts.
    return condition();
}

}  // namespace cvr30::test
