#pragma once
// Event handler slots. A slot takes a callable with the sender or without it, so screens can
// write either `btnOk->onClick = [this] { btnOkClick(); };` or share one handler between
// controls through the sender.
#include <functional>
#include <string>
#include <utility>

namespace platform::web {

class Control;

template <class... Args> class Event {
public:
    Event() = default;
    template <class F>
    requires std::is_invocable_v<F&, Control&, Args...> Event& operator=(F f)
    {
        fn_ = std::move(f);
        return *this;
    }
    template <class F>
    requires(!std::is_invocable_v<F&, Control&, Args...> && std::is_invocable_v<F&, Args...>) Event&
    operator=(F f)
    {
        fn_ = [g = std::move(f)](Control&, Args... a) mutable { g(std::forward<Args>(a)...); };
        return *this;
    }
    Event& operator=(std::nullptr_t)
    {
        fn_ = nullptr;
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(Control& sender, Args... a) const
    {
        if (fn_)
            fn_(sender, std::forward<Args>(a)...);
    }

private:
    std::function<void(Control&, Args...)> fn_;
};

using NotifyEvent = Event<>;

// A key the browser reports: "Enter", "Escape", "Up" or "Down". A handler sets handled to
// stop the key from going further (from the form's preview to the control, then to the
// form's default or cancel button).
struct Key {
    std::string key;
    bool shift = false, ctrl = false, alt = false;
    bool handled = false;
};
using KeyEvent = Event<Key&>;

} // namespace platform::web
