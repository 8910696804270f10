// The POSIX branch of the signal module.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <initializer_list>

#include "platform/signals.h"

namespace cvr30 {

namespace {

volatile sig_atomic_t stopSignal = 0;

// The signal mask before the outermost StopSignalsHeld, and how many are alive.
sigset_t maskBeforeHolding;
int holding = 0;

void NoteStopSignal(int signal) {
    stopSignal = signal;
}

// The set of the stop signals.
sigset_t StopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, signal);
    }
    return stops;
}

}  // namespace

void IgnoreWriteSignals() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting call returns, so the note is seen at once
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

int StopSignalReceived() {
    return stopSignal;
}

void EndBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t stops = StopSignals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    if (holding++ == 0) {
        maskBeforeHolding = before;
    }
}

StopSignalsHeld::~StopSignalsHeld() {
    if (--holding == 0) {
        ::sigprocmask(SIG_SETMASK, &maskBeforeHolding, nullptr);  // a held signal comes now
    }
}

void TurnOffCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    // Also keeps other programs of the same user from reading the process's memory.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace cvr30
