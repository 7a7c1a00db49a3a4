/*
 * Implements the control tree. Each control gets an id from its session, joins its parent's
 * children and its owner's name scope, and is queued for creation. Setters store a value only when
 * it differs, then mark the control dirty through the session; describe turns the state into the
 * property object that gets sent. Browser events arrive through handleEvent, and noteClientValue
 * records values the page already shows. Destruction frees children first, removes the control
 * from the session's lists and, if the control was sent, queues a destroy op.
 */
#include "platform/web/Control.h"

#include "platform/base/Text.h"
#include "platform/web/Form.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/Session.h"
#include "platform/web/detail/SessionState.h"

#include <algorithm>
#include <stdexcept>

namespace platform::web {
namespace json = boost::json;

namespace {

// Names compare case-insensitively, both for find and for duplicate checks.
const auto sameName = platform::iequals;

const char* alignName(Align a)
{
    switch (a) {
    case Align::Top:
        return "top";
    case Align::Bottom:
        return "bottom";
    case Align::Left:
        return "left";
    case Align::Right:
        return "right";
    case Align::Client:
        return "client";
    case Align::None:
        break;
    }
    return "none";
}

template <class T> void eraseOne(std::vector<T*>& v, T* p)
{
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

} // namespace

Control::Control(Control* parent, std::string name, std::string_view kind)
    : session_(parent ? &parent->session() : nullptr), parent_(parent), name_(std::move(name)),
      kind_(kind)
{
    if (!parent)
        throw std::invalid_argument("a control needs a parent");
    // A parent that is a name scope owns its children; otherwise the parent's owner is inherited,
    // so controls inside a plain container belong to the enclosing form or frame.
    owner_ = parent->nameScope_ ? parent : parent->owner_;
    if (owner_)
        owner_->addToScope(this); // throws on a duplicate name before anything else changes
    parent_->addChild(this);
    registerSelf();
}

Control::Control(Session& session, std::string name, std::string_view kind)
    : session_(&session), parent_(nullptr), owner_(nullptr), name_(std::move(name)), kind_(kind)
{
    // A root is its own name scope with no owner, so controls placed directly in it are owned by
    // it.
    nameScope_ = true;
    registerSelf();
}

void Control::registerSelf()
{
    auto& st = *session_->d_;
    // The id keys the session's controls map, and the control waits in pendingCreate.
    id_ = st.newControlId();
    st.controls.emplace(id_, this);
    st.pendingCreate.push_back(this);
}

Control::~Control()
{
    // Each child sees destroying_ set on its parent. It then skips removing itself from children_
    // and skips queuing its own destroy op.
    destroying_ = true;
    while (!children_.empty()) {
        // Children are taken newest first and popped before delete, so a child's destructor never
        // finds itself in the list.
        Control* c = children_.back();
        children_.pop_back();
        delete c;
    }
    auto& st = *session_->d_;
    st.controls.erase(id_);
    eraseOne(st.pendingCreate, this);
    eraseOne(st.dirty, this);
    eraseOne(st.extra, this);
    // Under a parent that is being destroyed, no destroy op is queued for this control and it is
    // not removed from the parent's list.
    const bool parentGoing = parent_ && parent_->destroying_;
    // An owner that is being destroyed is skipped, since its scope_ goes with it.
    if (owner_ && !owner_->destroying_)
        owner_->removeFromScope(this);
    if (parent_ && !parentGoing)
        parent_->removeChild(this);
    // Only controls already sent get a destroy op, and none while the session is tearing down.
    if (sent_ && !parentGoing && !st.tearingDown) {
        json::object op;
        op["op"] = "destroy";
        op["id"] = id_;
        session_->queueOp(std::move(op));
    }
}

Form* Control::form() const
{
    const Control* c = this;
    // Walks up to the root; the result is null when the root is not a Form.
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<Form*>(const_cast<Control*>(c));
}

std::vector<Control*> Control::components() const
{
    return scope_;
}

Control* Control::find(std::string_view name) const
{
    const Control* scope = this;
    // For "a.b", the first pass finds a in this scope and the second finds b in a's scope. If a is
    // not a name scope, the result is null.
    while (true) {
        auto dot = name.find('.');
        auto head = name.substr(0, dot);
        Control* hit = nullptr;
        for (Control* c : scope->scope_)
            if (sameName(c->name_, head)) {
                hit = c;
                break;
            }
        if (!hit || dot == std::string_view::npos)
            return hit;
        if (!hit->nameScope_)
            return nullptr;
        scope = hit;
        name = name.substr(dot + 1);
    }
}

void Control::addChild(Control* c)
{
    children_.push_back(c);
}
void Control::removeChild(Control* c)
{
    eraseOne(children_, c);
}

void Control::addToScope(Control* c)
{
    // Unnamed controls are never checked, so any number of them may share a scope.
    if (!c->name_.empty())
        for (Control* o : scope_)
            if (sameName(o->name_, c->name_))
                throw std::invalid_argument("duplicate control name '" + c->name_ + "' in '" +
                                            name_ + "'");
    scope_.push_back(c);
}

void Control::removeFromScope(Control* c)
{
    eraseOne(scope_, c);
}

void Control::deleteLater()
{
    // A second call is ignored, so the id is queued only once.
    if (deleteQueued_)
        return;
    deleteQueued_ = true;
    session_->d_->deleteQueue.push_back(id_);
}

void Control::changed()
{
    // markDirty is called only while dirty_ is false, so several setters in one event queue the
    // control once.
    if (!dirty_) {
        dirty_ = true;
        session_->markDirty(this);
    }
}

void Control::extraOpsChanged()
{
    if (!extraDirty_) {
        extraDirty_ = true;
        session_->markExtra(this);
    }
}

void Control::setCaption(const Text& t)
{
    if (caption_ == t)
        return;
    caption_ = t;
    changed();
}

std::string Control::caption() const
{
    return caption_.pick(session_->arabic());
}

void Control::setHint(const Text& t)
{
    if (hint_ == t)
        return;
    hint_ = t;
    changed();
}

std::string Control::hint() const
{
    return hint_.pick(session_->arabic());
}

#define QM_SETTER(member, value)                                                                   \
    do {                                                                                           \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        changed();                                                                                 \
    } while (0)

bool Control::acceptsInput() const
{
    // Every container up to the root must be visible and enabled. A Form at the root must also be
    // showing and not closed; a root that is not a Form has no such check.
    for (const Control* p = this; p; p = p->parent_) {
        if (!p->enabled_ || !p->visible_)
            return false;
        if (!p->parent_)
            if (auto* f = dynamic_cast<const Form*>(p); f && (!f->showing() || f->closed()))
                return false;
    }
    return true;
}

void Control::setVisible(bool v)
{
    QM_SETTER(visible_, v);
}
void Control::setEnabled(bool e)
{
    QM_SETTER(enabled_, e);
}
void Control::setLeft(int v)
{
    QM_SETTER(left_, v);
}
void Control::setTop(int v)
{
    QM_SETTER(top_, v);
}
void Control::setWidth(int v)
{
    QM_SETTER(width_, v);
}
void Control::setHeight(int v)
{
    QM_SETTER(height_, v);
}
void Control::setAlign(Align a)
{
    QM_SETTER(align_, a);
}
void Control::setChildLayout(ChildLayout l, int gap)
{
    // A negative gap is stored as 0, e.g. -4 becomes 0, and it counts in the no-change test.
    gap = std::max(gap, 0);
    if (l == childLayout_ && gap == gap_)
        return;
    childLayout_ = l;
    gap_ = gap;
    changed();
}
void Control::setRightToLeft(std::optional<bool> rtl)
{
    QM_SETTER(rtl_, rtl);
}
void Control::setTabIndex(int i)
{
    QM_SETTER(tabIndex_, i);
}
void Control::setColor(std::string c)
{
    QM_SETTER(color_, c);
}
void Control::setFontColor(std::string c)
{
    QM_SETTER(fontColor_, c);
}
void Control::setFontBold(bool b)
{
    QM_SETTER(fontBold_, b);
}
#undef QM_SETTER

void Control::setBounds(int left, int top, int width, int height)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
}

bool Control::rightToLeft() const
{
    // The nearest control with rtl set decides. If none is set up to the root, the session's
    // language does.
    for (const Control* c = this; c; c = c->parent_)
        if (c->rtl_)
            return *c->rtl_;
    return session_->arabic();
}

void Control::setPopupMenu(PopupMenu* menu)
{
    // The menu is kept by id; null stores an empty id, which describe leaves out.
    std::string id = menu ? menu->id() : std::string();
    if (id == popupId_)
        return;
    popupId_ = std::move(id);
    changed();
}

void Control::setFocus()
{
    json::object op;
    op["op"] = "focus";
    op["id"] = id_;
    session_->queueOp(std::move(op));
}

void Control::describe(json::object& p) const
{
    const bool ar = session_->arabic();
    // Zero, empty and default values are left out; visible and enabled are always sent.
    if (!name_.empty())
        p["name"] = name_;
    if (!caption_.empty())
        p["caption"] = caption_.pick(ar);
    if (!hint_.empty())
        p["hint"] = hint_.pick(ar);
    p["visible"] = visible_;
    p["enabled"] = enabled_;
    if (left_)
        p["left"] = left_;
    if (top_)
        p["top"] = top_;
    if (width_)
        p["width"] = width_;
    if (height_)
        p["height"] = height_;
    if (align_ != Align::None)
        p["align"] = alignName(align_);
    // The gap is sent only together with a Flow or Grid layout.
    if (childLayout_ != ChildLayout::Designed) {
        p["layout"] = childLayout_ == ChildLayout::Flow ? "flow" : "grid";
        p["gap"] = gap_;
    }
    if (rtl_)
        p["rtl"] = *rtl_;
    if (tabIndex_ >= 0)
        p["tabIndex"] = tabIndex_;
    if (!color_.empty())
        p["color"] = color_;
    if (!fontColor_.empty())
        p["fontColor"] = fontColor_;
    if (fontBold_)
        p["fontBold"] = true;
    if (!popupId_.empty())
        p["popup"] = popupId_;
    // A control with no listened events gets no "events" key.
    std::vector<std::string_view> ev;
    listenedEvents(ev);
    if (!ev.empty()) {
        json::array a;
        for (auto e : ev)
            a.emplace_back(e);
        p["events"] = std::move(a);
    }
}

void Control::listenedEvents(std::vector<std::string_view>& out) const
{
    if (onClick)
        out.push_back("click");
    if (onDblClick)
        out.push_back("dblclick");
    if (onKeyDown)
        out.push_back("key");
}

void Control::handleEvent(std::string_view type, const json::object& args)
{
    if (type == "click")
        onClick(*this);
    else if (type == "dblclick")
        onDblClick(*this);
    else if (type == "key") {
        // A missing or non-string key leaves k.key empty, and each modifier is true only for a
        // JSON true.
        Key k;
        if (auto* v = args.if_contains("key"); v && v->is_string())
            k.key = std::string(v->get_string());
        auto flag = [&](const char* n) {
            auto* v = args.if_contains(n);
            return v && v->is_bool() && v->get_bool();
        };
        k.shift = flag("shift");
        k.ctrl = flag("ctrl");
        k.alt = flag("alt");
        // When the root is a form, the form routes the key; otherwise onKeyDown receives it
        // directly.
        if (Form* f = form())
            f->routeKey(*this, k);
        else
            onKeyDown(*this, k);
    }
}

// By default the browser's value is ignored; controls holding a value override this.
void Control::applyClientValue(const json::value&) {}

void Control::noteClientValue(const char* key, const json::value& v)
{
    // Writing the browser's value into sentProps_ stops the next difference from sending it back.
    // While sentProps_ is null, nothing is recorded.
    if (sentProps_)
        (*sentProps_)[key] = v;
}
void Control::emitExtraOps(json::array&) {}

} // namespace platform::web
