/*
 * Implements a push button whose glyph, default, cancel and flat settings are added to its browser
 * description. Its default and cancel flags also register it in its form's matching slot. A
 * browser "click" goes through click(), which runs onClick and then hands any nonzero modal result
 * to the form. The destructor clears any of the form's slots that still point at this button,
 * unless the form is already closed.
 */
#include "platform/web/Button.h"

#include "platform/web/Form.h"

#include <boost/json.hpp>

namespace platform::web {

Button::Button(Control* parent, std::string name, Text caption)
    : Button(parent, std::move(name), std::move(caption), false)
{
}

Button::Button(Control* parent, std::string name, Text caption, bool flat)
    : Control(parent, std::move(name), "button"), flat_(flat)
{
    setCaption(caption);
}

Button::~Button()
{
    // Only slots that still point at this button are cleared, so another button registered in them
    // is kept.
    if (Form* f = form(); f && !f->closed()) {
        if (f->defaultButton() == this)
            f->setDefaultButton(nullptr);
        if (f->cancelButton() == this)
            f->setCancelButton(nullptr);
    }
}

void Button::setGlyph(std::string g)
{
    if (g != glyph_) {
        glyph_ = std::move(g);
        changed();
    }
}

void Button::setDefault(bool d)
{
    if (d == default_)
        return;
    default_ = d;
    changed();
    // Setting true takes the form's slot even if another button held it; clearing empties the slot
    // only if this button still holds it.
    if (Form* f = form()) {
        if (d)
            f->setDefaultButton(this);
        else if (f->defaultButton() == this)
            f->setDefaultButton(nullptr);
    }
}

void Button::setCancel(bool c)
{
    if (c == cancel_)
        return;
    cancel_ = c;
    changed();
    if (Form* f = form()) {
        if (c)
            f->setCancelButton(this);
        else if (f->cancelButton() == this)
            f->setCancelButton(nullptr);
    }
}

void Button::setFlat(bool f)
{
    if (f != flat_) {
        flat_ = f;
        changed();
    }
}

void Button::click()
{
    // Disabled or hidden buttons ignore clicks, including ones the browser posts.
    if (!enabled() || !visible())
        return;
    onClick(*this);
    if (modalResult_ != 0)
        if (Form* f = form())
            f->setModalResult(modalResult_);
}

void Button::describe(boost::json::object& p) const
{
    Control::describe(p);
    if (!p.contains("caption"))
        p["caption"] = "";
    if (!glyph_.empty())
        p["glyph"] = glyph_;
    if (default_)
        p["default"] = true;
    if (cancel_)
        p["cancel"] = true;
    if (flat_)
        p["flat"] = true;
}

void Button::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    // "click" is added here only when onClick is unset, because the base already lists it when
    // onClick is set. A button with a modal result still needs the browser to post clicks when it
    // has no handler.
    if (!onClick && modalResult_ != 0)
        out.push_back("click");
}

void Button::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "click")
        click();
    else
        Control::handleEvent(type, args);
}

} // namespace platform::web
