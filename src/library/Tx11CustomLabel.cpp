/*
 * A web label that keeps an Arabic and an English caption and font, and shows the pair matching
 * its reading order. Most setters go through TX_SET, which stores a differing value and calls
 * changed(). Caption, font and reading-order setters call readingOrderChanged or applyFont, which
 * push the chosen caption, font colour and bold onto the base Label. describe adds the rest of the
 * look to the control's JSON: font name and size, layout, a text shadow, a frame, and the autoSize
 * and movable flags.
 */
#include "library/Tx11CustomLabel.h"

#include "library/LibUtils.h"

#include <boost/json.hpp>

namespace {

// Every dash variant becomes "dashed", psDot becomes "dotted" and psClear becomes "none"; any
// other style falls to "solid".
const char* penCss(TxPenStyle s)
{
    switch (s) {
    case TxPenStyle::psDash:
    case TxPenStyle::psDashDot:
    case TxPenStyle::psDashDotDot:
        return "dashed";
    case TxPenStyle::psDot:
        return "dotted";
    case TxPenStyle::psClear:
        return "none";
    default:
        return "solid";
    }
}

} // namespace

Tx11CustomLabel::Tx11CustomLabel(platform::web::Control* parent, std::string name)
    : Label(parent, std::move(name))
{
    setWidth(101);
    setHeight(21);
    setColor("#C8F0FA");
    // Applies the initial reading order. Both captions are still empty here, so only the font
    // colour and bold are set.
    readingOrderChanged();
}

// Assigns and calls changed() only when the value differs, so setting the same value again
// triggers no update; value is moved from, so it must be a local copy such as a by-value
// parameter.
#define TX_SET(member, value)                                                                      \
    do {                                                                                           \
        if (member != value) {                                                                     \
            member = std::move(value);                                                             \
            changed();                                                                             \
        }                                                                                          \
    } while (0)

void Tx11CustomLabel::_Caption_a(std::string v)
{
    captionA_ = std::move(v);
    readingOrderChanged();
}

void Tx11CustomLabel::_Caption_e(std::string v)
{
    captionE_ = std::move(v);
    readingOrderChanged();
}

void Tx11CustomLabel::_Font_a(TxFont v)
{
    fontA_ = std::move(v);
    // Runs even when the other reading order is active, since applyFont picks the matching font
    // itself; changed() is called whether or not the font differed.
    applyFont();
    changed();
}

void Tx11CustomLabel::_Font_e(TxFont v)
{
    fontE_ = std::move(v);
    applyFont();
    changed();
}

void Tx11CustomLabel::_TextStyle(TxTextStyle v)
{
    TX_SET(textStyle_, v);
}
void Tx11CustomLabel::_TextShade(std::string cssColor)
{
    TX_SET(textShade_, cssColor);
}
void Tx11CustomLabel::_TextShadowPos(int v)
{
    TX_SET(shadowPos_, v);
}
void Tx11CustomLabel::_Rectangle(bool v)
{
    TX_SET(rectangle_, v);
}
void Tx11CustomLabel::_RectColor(std::string cssColor)
{
    TX_SET(rectColor_, cssColor);
}
void Tx11CustomLabel::_RectStyle(TxPenStyle v)
{
    TX_SET(rectStyle_, v);
}
void Tx11CustomLabel::_Movable(bool v)
{
    TX_SET(movable_, v);
}
void Tx11CustomLabel::SetTransparent(bool v)
{
    if (v != transparent_) {
        transparent_ = v;
        // Turning transparency off restores the constructor's default colour, not any colour that
        // was set in between.
        setColor(v ? "transparent" : "#C8F0FA");
    }
}
void Tx11CustomLabel::SetAutoSize(bool v)
{
    TX_SET(autoSize_, v);
}
void Tx11CustomLabel::SetLayout(TxTextLayout v)
{
    TX_SET(layout_, v);
}
void Tx11CustomLabel::SetShowAccelChar(bool v)
{
    TX_SET(showAccelChar_, v);
}

void Tx11CustomLabel::SetBiDiMode(bool rightToLeft)
{
    setRightToLeft(rightToLeft);
    readingOrderChanged();
}

std::string Tx11CustomLabel::GetLabelText() const
{
    return caption();
}

void Tx11CustomLabel::readingOrderChanged()
{
    // A blank caption of the reading order leaves the text as it is.
    const std::string& c = rightToLeft() ? captionA_ : captionE_;
    if (!IsBlank(c))
        setCaption(platform::web::Text(c));
    applyFont();
}

void Tx11CustomLabel::applyFont()
{
    const TxFont& f = rightToLeft() ? fontA_ : fontE_;
    setFontColor(f.Color);
    setFontBold(f.Bold);
}

void Tx11CustomLabel::describe(boost::json::object& p) const
{
    Label::describe(p);
    p["caption"] = GetLabelText();
    const TxFont& f = rightToLeft() ? fontA_ : fontE_;
    p["fontName"] = f.Name;
    p["fontSize"] = f.Size;
    // Any layout other than top or bottom gives "center".
    p["layout"] = layout_ == TxTextLayout::tlTop      ? "top"
                  : layout_ == TxTextLayout::tlBottom ? "bottom"
                                                      : "center";
    const std::string pos = std::to_string(shadowPos_) + "px";
    // The 3D style draws a fixed white highlight up-left and a one-pixel shade down-right,
    // ignoring shadowPos_. With TxShadow, shadowPos_ 2 and shade #808080 give "2px 2px 0 #808080".
    if (textStyle_ == TxTextStyle::Tx3D)
        p["textShadow"] = "-1px -1px 0 #FFFFFF, 1px 1px 0 " + textShade_;
    else if (textStyle_ == TxTextStyle::TxShadow)
        p["textShadow"] = pos + " " + pos + " 0 " + textShade_;
    if (rectangle_)
        p["frame"] = std::string("1px ") + penCss(rectStyle_) + " " + rectColor_;
    if (autoSize_)
        p["autoSize"] = true;
    if (movable_)
        p["movable"] = true;
}
