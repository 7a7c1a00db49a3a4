#pragma once
// The session's one instance of a dialog form: the open one, or a new one.
#include "platform/web/Form.h"
#include "platform/web/Session.h"

namespace common::detail {

template <class T> T* sessionDialog(platform::web::Session& s)
{
    if (auto* f = dynamic_cast<T*>(s.findForm(T::kFormName)); f && !f->closed())
        return f;
    return s.create<T>();
}

} // namespace common::detail
