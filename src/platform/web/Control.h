#pragma once
// Base of every server-side control. A control lives in its parent's child list (creation
// order) and in its owner's name scope (the nearest form or frame); freeing a control frees
// its children. Property setters only mark the control changed; the session sends the
// difference to the browser at the end of the event.
#include "platform/web/Events.h"
#include "platform/web/Text.h"

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

class Session;
class Form;
class PopupMenu;

enum class Align { None, Top, Bottom, Left, Right, Client };

// How a container places its children. Designed: by align, then left/top (the default).
// Flow: one after another in reading order, wrapping; each keeps its width and height, a
// Client-aligned child takes the rest of its line and Right-aligned ones keep to the line's
// end. Grid: equal columns, as many as fit with each at least as wide as the widest child,
// rows as high as the tallest one. A Flow or Grid container aligned Top or Bottom without a
// height is as high as its content.
enum class ChildLayout { Designed, Flow, Grid };

class Control {
public:
    // parent is the visual container; it also decides the owner (the parent itself when it
    // is a form or frame, else the parent's owner). name may be empty; a non-empty name must
    // be unique in the owner's scope (std::invalid_argument otherwise).
    Control(Control* parent, std::string name, std::string_view kind);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    std::string_view kind() const { return kind_; }
    Control* parent() const { return parent_; }
    Control* owner() const { return owner_; }
    Form* form() const;
    Session& session() const { return *session_; }
    bool isNameScope() const { return nameScope_; }

    // Visual children in creation order.
    const std::vector<Control*>& children() const { return children_; }
    // Controls whose owner is this form or frame, in creation order.
    std::vector<Control*> components() const;
    // A control of this owner's scope by name (case-insensitive); "a.b" descends into frame a.
    Control* find(std::string_view name) const;
    template <class T> T* findAs(std::string_view name) const
    {
        return dynamic_cast<T*>(find(name));
    }

    // Frees the control once the running event is done (safe inside its own handler).
    void deleteLater();

    // Common properties.
    void setCaption(const Text& t);
    void setCaption(std::string ar, std::string en)
    {
        setCaption(Text{std::move(ar), std::move(en)});
    }
    const Text& captionText() const { return caption_; }
    std::string caption() const; // in the session's language
    void setHint(const Text& t);
    std::string hint() const;

    bool visible() const { return visible_; }
    void setVisible(bool v);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Whether input from the browser (an edited value, an event, an upload) may reach this
    // control: it and every container above it are visible and enabled, and its form is
    // showing. A page that is stale or forged must not set what the user cannot see.
    bool acceptsInput() const;

    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t t) { tag_ = t; }

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setBounds(int left, int top, int width, int height);
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    Align align() const { return align_; }
    void setAlign(Align a);
    ChildLayout childLayout() const { return childLayout_; }
    // gap: pixels between the children and around them (Flow and Grid).
    void setChildLayout(ChildLayout l, int gap = 8);

    // Right-to-left: unset follows the container, at the top the session's language.
    void setRightToLeft(std::optional<bool> rtl);
    bool rightToLeft() const;

    void setTabIndex(int i);
    int tabIndex() const { return tabIndex_; }
    void setColor(std::string cssColor);
    void setFontColor(std::string cssColor);
    void setFontBold(bool b);
    void setPopupMenu(PopupMenu* menu);

    void setFocus();

    // Fired for Enter, Escape, Up and Down on this control (after the form's key preview).
    KeyEvent onKeyDown;
    // Fired by click for every kind that has one (labels, buttons, images, panels).
    NotifyEvent onClick;
    NotifyEvent onDblClick;

    // Called by the session: protocol glue, not for screens.
    virtual void describe(boost::json::object& props) const;
    virtual void handleEvent(std::string_view type, const boost::json::object& args);
    virtual void applyClientValue(const boost::json::value& v);
    // Extra operations after this control's create or set (grid rows, timer state).
    virtual void emitExtraOps(boost::json::array& ops);
    bool sent() const { return sent_; }

protected:
    void changed();
    void extraOpsChanged();
    // The browser already shows v under key: do not send it back.
    void noteClientValue(const char* key, const boost::json::value& v);
    // Event types the browser should post for this control.
    virtual void listenedEvents(std::vector<std::string_view>& out) const;
    // For forms: construct without a parent.
    Control(Session& session, std::string name, std::string_view kind);
    void makeNameScope() { nameScope_ = true; }

private:
    friend class Session;
    friend class SessionState;
    void registerSelf();
    void addChild(Control* c);
    void removeChild(Control* c);
    void addToScope(Control* c);
    void removeFromScope(Control* c);

    Session* session_;
    Control* parent_;
    Control* owner_;
    std::string id_;
    std::string name_;
    std::string_view kind_;
    std::vector<Control*> children_;
    std::vector<Control*> scope_; // owned-by-name members (forms and frames)
    Text caption_, hint_;
    bool visible_ = true, enabled_ = true, nameScope_ = false;
    bool sent_ = false, dirty_ = false, extraDirty_ = false, fontBold_ = false;
    bool destroying_ = false, deleteQueued_ = false;
    std::int64_t tag_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0, tabIndex_ = -1;
    Align align_ = Align::None;
    ChildLayout childLayout_ = ChildLayout::Designed;
    int gap_ = 8;
    std::optional<bool> rtl_;
    std::string color_, fontColor_;
    std::string popupId_;
    std::unique_ptr<boost::json::object> sentProps_;
};

} // namespace platform::web
