#include "platform/web/Form.h"

#include "platform/web/Button.h"
#include "platform/web/Session.h"
#include "platform/web/detail/SessionState.h"

#include <algorithm>
#include <climits>

namespace platform::web {
namespace json = boost::json;

Form::Form(Session& session, std::string name) : Control(session, std::move(name), "form")
{
    session.d_->forms.push_back(this);
}

Form::~Form()
{
    auto& st = *session().d_;
    st.forms.erase(std::remove(st.forms.begin(), st.forms.end(), this), st.forms.end());
    if (st.mainForm == this)
        st.mainForm = nullptr;
}

void Form::show()
{
    if (closed_)
        return;
    showing_ = true;
    everShown_ = true;
    modal_ = false;
    json::object op;
    op["op"] = "show";
    op["id"] = id();
    op["modal"] = false;
    session().queueOp(std::move(op));
    onShow(*this);
}

void Form::showModal(DialogCallback onClose)
{
    if (closed_)
        return;
    onModalClose_ = std::move(onClose);
    modalResult_ = mrNone;
    showing_ = true;
    everShown_ = true;
    modal_ = true;
    json::object op;
    op["op"] = "show";
    op["id"] = id();
    op["modal"] = true;
    session().queueOp(std::move(op));
    onShow(*this);
}

void Form::close()
{
    close(modal_ && modalResult_ == mrNone ? int(mrCancel) : modalResult_);
}

void Form::close(int modalResult)
{
    if (closed_)
        return;
    modalResult_ = modalResult;
    const bool wasShowing = showing_;
    const bool wasModal = modal_;
    auto callback = std::move(onModalClose_);
    onModalClose_ = nullptr;
    showing_ = false;
    modal_ = false;
    onClose(*this);
    if (wasShowing) {
        json::object op;
        op["op"] = "close";
        op["id"] = id();
        session().queueOp(std::move(op));
    }
    // A form closed before it was ever shown (in its constructor) is gone for good.
    if (closeAction == CloseAction::Free || !everShown_) {
        closed_ = true;
        deleteLater();
    }
    if (wasModal && wasShowing && callback)
        callback(modalResult_);
}

void Form::bringToFront()
{
    if (!showing_)
        return;
    json::object op;
    op["op"] = "front";
    op["id"] = id();
    session().queueOp(std::move(op));
}

void Form::setModalResult(int r)
{
    modalResult_ = r;
    if (r != mrNone && modal_ && showing_)
        close(r);
}

void Form::setClosable(bool c)
{
    if (closable_ != c) {
        closable_ = c;
        changed();
    }
}

void Form::setPosition(FormPosition p)
{
    if (position_ != p) {
        position_ = p;
        changed();
    }
}

void Form::setDefaultButton(Button* b)
{
    if (defaultButton_ != b) {
        defaultButton_ = b;
        changed();
    }
}

void Form::setCancelButton(Button* b)
{
    if (cancelButton_ != b) {
        cancelButton_ = b;
        changed();
    }
}

void Form::setKeyPreview(bool on)
{
    if (keyPreview_ != on) {
        keyPreview_ = on;
        changed();
    }
}

void Form::setAutoSize(bool on)
{
    if (autoSize_ != on) {
        autoSize_ = on;
        changed();
    }
}

void Form::describe(json::object& p) const
{
    Control::describe(p);
    const bool full = position_ == FormPosition::Full || align() == Align::Client;
    p["position"] = full ? "full" : position_ == FormPosition::Center ? "center" : "none";
    p["closable"] = closable_;
    if (keyPreview_)
        p["keyPreview"] = true;
    if (autoSize_)
        p["autoSize"] = true;
    // The browser sends Enter, Escape, Up and Down of every control of a form that wants them.
    if (keyPreview_ || defaultButton_ || cancelButton_)
        p["keys"] = true;
}

void Form::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    out.push_back("close");
}

void Form::handleEvent(std::string_view type, const json::object& args)
{
    if (type == "close") {
        if (onCloseQuery)
            onCloseQuery(*this);
        else
            close(mrCancel);
        return;
    }
    Control::handleEvent(type, args);
}

void Form::routeKey(Control& target, Key& key)
{
    if (keyPreview_) {
        onKeyDown(*this, key);
        if (key.handled)
            return;
    }
    if (&target != this) {
        target.onKeyDown(target, key);
        if (key.handled)
            return;
    } else if (!keyPreview_) {
        onKeyDown(*this, key);
        if (key.handled)
            return;
    }
    Button* b = key.key == "Enter" ? defaultButton_ : key.key == "Escape" ? cancelButton_ : nullptr;
    if (b && b->visible() && b->enabled()) {
        key.handled = true;
        b->click();
    }
}

void Form::selectNext(Control* current, bool forward)
{
    static constexpr std::string_view kInput[] = {"edit",  "date",   "time", "check", "radio",
                                                  "combo", "button", "grid", "tree"};
    std::vector<Control*> order;
    std::vector<const Control*> stack{this};
    while (!stack.empty()) {
        const Control* c = stack.back();
        stack.pop_back();
        if (!c->visible() || !c->enabled())
            continue;
        if (std::find(std::begin(kInput), std::end(kInput), c->kind()) != std::end(kInput))
            order.push_back(const_cast<Control*>(c));
        for (auto it = c->children().rbegin(); it != c->children().rend(); ++it)
            stack.push_back(*it);
    }
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) {
        // Controls without a tab index keep their creation order after indexed ones.
        auto key = [](Control* c) { return c->tabIndex() < 0 ? INT_MAX : c->tabIndex(); };
        return key(a) < key(b);
    });
    if (order.empty())
        return;
    auto it = std::find(order.begin(), order.end(), current);
    std::size_t i = 0;
    if (it != order.end()) {
        const std::size_t at = static_cast<std::size_t>(it - order.begin());
        i = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    }
    order[i]->setFocus();
}

} // namespace platform::web
