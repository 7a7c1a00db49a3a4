#pragma once
// The session's one instance of a dialog form: the open one, or a new one.
#include "platform/web/Form.h"
#include "platform/web/Session.h"

#include <functional>

namespace common::detail {

template <class T> T* sessionDialog(platform::web::Session& s)
{
    if (auto* f = dynamic_cast<T*>(s.findForm(T::kFormName)); f && !f->closed())
        return f;
    return s.create<T>();
}

// Shows the session's dialog modally and returns at once; callBack gets the form and the
// modal result.
template <class T>
void showSessionDialog(std::function<void(T& form, int modalResult)> callBack)
{
    T* f = sessionDialog<T>(platform::web::Session::current());
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}

} // namespace common::detail
