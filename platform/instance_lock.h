#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// One running instance per name: the holder keeps the lock for its life and listens on a
// local socket; a later start finds the lock held and can send the holder a message.
class InstanceLock {
public:
    using MessageHandler = std::function<void(const std::string& message)>;

    // Takes the lock named `name`; nullptr when another process holds it (or the name is empty
    // or longer than about 80 bytes). `onMessage` is called on a listener thread for each
    // message a later start of the same user sends; it must not destroy the lock.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& name, MessageHandler onMessage);

    // Delivers `message` to the process holding `name`; false when none listens.
    static bool SendToRunningInstance(const std::string& name, const std::string& message);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    struct State;

private:
    explicit InstanceLock(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
