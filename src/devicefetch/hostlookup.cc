#include "devicefetch/hostlookup.h"

#include <system_error>
#include <thread>
#include <utility>

#include "platform/network.h"

namespace cvr30 {

namespace {

/// What the lookup's thread shares with the wait: its answer, written before done is set.
struct PendingAnswer {
    DoneSignal done;
    bool known = false;
};

LookupAnswer AnswerOf(bool known) {
    return known ? LookupAnswer::Known : LookupAnswer::Unknown;
}

}  // namespace

bool SystemResolver::Resolves(const std::string& name) {
    return IsKnownHostName(name);
}

LookupAnswer LookUpOffThread(const std::string& name, std::shared_ptr<HostResolver> resolver,
                             SignalWaiter& waiter) {
    const auto pending = std::make_shared<PendingAnswer>();
    try {
        std::thread([pending, resolver, name] {
            try {
                pending->known = resolver->Resolves(name);
            } catch (...) {
                pending->known = false;  // a lookup that failed found nothing
            }
            pending->done.Set();
        }).detach();
    } catch (const std::system_error&) {
        return AnswerOf(resolver->Resolves(name));  // no thread to spare: wait as before
    }
    if (!waiter.Wait(pending->done)) {
        return LookupAnswer::Abandoned;
    }
    return AnswerOf(pending->known);
}

}  // namespace cvr30
