#pragma once
// The library's label: an Arabic and an English caption and font, chosen by the control's
// reading order, a background colour and the text styles normal, 3-D and shadowed with an
// optional frame. The browser draws it: styles and frame travel as CSS text the renderer may
// apply (textShadow, frame); a renderer that does not know them shows a plain label.
#include "platform/web/Label.h"

#include <string>

enum class TxTextStyle { TxNormal, Tx3D, TxShadow };
enum class TxPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum class TxTextLayout { tlTop, tlCenter, tlBottom };

struct TxFont {
    std::string Name = "Tahoma";
    int Size = 8;                  // points
    std::string Color = "#000080"; // navy
    bool Bold = false;
    bool operator==(const TxFont&) const = default;
};

class Tx11CustomLabel : public platform::web::Label {
public:
    // 101 x 21, Tahoma 8 navy on C8F0FA, not transparent, centred vertically, not auto-sized.
    Tx11CustomLabel(platform::web::Control* parent, std::string name);

    // Properties: the getter has no argument, the setter takes the new value.
    const std::string& _Caption_a() const { return captionA_; }
    void _Caption_a(std::string v);
    const std::string& _Caption_e() const { return captionE_; }
    void _Caption_e(std::string v);
    const TxFont& _Font_a() const { return fontA_; }
    void _Font_a(TxFont v);
    const TxFont& _Font_e() const { return fontE_; }
    void _Font_e(TxFont v);
    TxTextStyle _TextStyle() const { return textStyle_; }
    void _TextStyle(TxTextStyle v);
    const std::string& _TextShade() const { return textShade_; } // default grey 808080
    void _TextShade(std::string cssColor);
    int _TextShadowPos() const { return shadowPos_; } // default 1
    void _TextShadowPos(int v);
    bool _Rectangle() const { return rectangle_; }
    void _Rectangle(bool v);
    const std::string& _RectColor() const { return rectColor_; } // default black
    void _RectColor(std::string cssColor);
    TxPenStyle _RectStyle() const { return rectStyle_; } // default solid
    void _RectStyle(TxPenStyle v);
    bool _Movable() const { return movable_; }
    void _Movable(bool v);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool v);
    TxTextLayout Layout() const { return layout_; }
    void SetLayout(TxTextLayout v);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);
    platform::web::Control* FocusControl() const { return focusControl_; }
    void SetFocusControl(platform::web::Control* c) { focusControl_ = c; }

    // Switches the reading order: caption, font (and a bound field) follow.
    virtual void SetBiDiMode(bool rightToLeft);

    // The text shown: the caption of the reading order.
    virtual std::string GetLabelText() const;

    void describe(boost::json::object& props) const override;

protected:
    // Re-reads caption and font for the current reading order.
    virtual void readingOrderChanged();
    void applyFont();

private:
    std::string captionA_, captionE_;
    TxFont fontA_, fontE_;
    TxTextStyle textStyle_ = TxTextStyle::TxNormal;
    std::string textShade_ = "#808080";
    int shadowPos_ = 1;
    bool rectangle_ = false;
    std::string rectColor_ = "#000000";
    TxPenStyle rectStyle_ = TxPenStyle::psSolid;
    bool movable_ = false, transparent_ = false, autoSize_ = false, showAccelChar_ = true;
    TxTextLayout layout_ = TxTextLayout::tlCenter;
    platform::web::Control* focusControl_ = nullptr;
};
