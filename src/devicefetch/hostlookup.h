// Looking up the device's host name: the system's resolver behind a small interface, so that
// tests can stand in for it, and the lookup on a thread of its own, so that the thread that
// asked for it can give up the wait (a window's Stop or close, a stop signal) while a name server
// does not answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/donesignal.h"

namespace cvr30 {

/// Answers whether a host name resolves; it blocks while the resolver waits for a name server.
/// It may be called on any thread, also after the one that asked has stopped waiting.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual bool Resolves(const std::string& name) = 0;
};

/// The system's resolver (IsKnownHostName).
class SystemResolver final : public HostResolver {
public:
    bool Resolves(const std::string& name) override;
};

/// How a lookup ended.
enum class LookupAnswer {
    Known,      ///< the name resolves
    Unknown,    ///< it does not
    Abandoned,  ///< the wait was given up first; nothing is known
};

/// A lookup as a front end runs it; an empty one asks the system's resolver on the calling
/// thread.
using HostLookup = std::function<LookupAnswer(const std::string& name)>;

/// Asks resolver about name on a thread of its own and waits for its answer with waiter. When
/// the wait is given up, the thread is left to finish by itself and its answer is dropped: it
/// holds its own share of the resolver, its own copy of the name and the state of its answer,
/// and touches nothing else. Where no thread can be started, the resolver is asked on the
/// calling thread.
LookupAnswer LookUpOffThread(const std::string& name, std::shared_ptr<HostResolver> resolver,
                             SignalWaiter& waiter);

}  // namespace cvr30
