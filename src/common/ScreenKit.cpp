#include "common/ScreenKit.h"

#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Form.h"
#include "platform/web/Label.h"

#include <algorithm>

namespace web = platform::web;

namespace kit {

namespace {

constexpr int kGap = 8;
constexpr int kCharWidth = 8;  // px per character, generous for 14 px text in both scripts
constexpr int kLabelSpace = 12; // between a label and its field

int characters(const std::string& s)
{
    // UTF-8 code points: count every byte that does not continue a sequence.
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A row or line of a FieldRows: a whole line, its children flowing without padding.
web::Panel* line(web::Control* parent)
{
    auto* p = new web::Panel(parent, {});
    p->setChildLayout(web::ChildLayout::Flow, 0);
    p->setWidth(kWholeLine);
    return p;
}

} // namespace

int TextWidth(const Text& t)
{
    return std::max(characters(t.ar), characters(t.en)) * kCharWidth;
}

// --- CaptionFrame ---------------------------------------------------------------------------

CaptionFrame::CaptionFrame(web::Control* parent, std::string name, Text title, Text description)
    : Panel(parent, std::move(name))
{
    setAlign(web::Align::Top);
    setChildLayout(web::ChildLayout::Flow, kGap);
    title_ = new web::Label(this, {});
    title_->setFontBold(true);
    title_->setWidth(kWholeLine);
    description_ = new web::Label(this, {});
    description_->setWordWrap(true);
    description_->setWidth(kWholeLine);
    description_->setFontColor("#4a5868");
    setText(std::move(title));
    setDescription(std::move(description));
}

void CaptionFrame::setText(Text title)
{
    title_->setCaption(title);
    setCaption(title);
}

void CaptionFrame::setDescription(Text description)
{
    description_->setVisible(!description.empty());
    description_->setCaption(description);
}

// --- ButtonBar ------------------------------------------------------------------------------

ButtonBar::ButtonBar(web::Form* form, std::string name) : Panel(form, std::move(name)), form_(form)
{
    setAlign(web::Align::Bottom);
    setChildLayout(web::ChildLayout::Flow, kGap);
}

web::Button* ButtonBar::add(std::string name, Text caption)
{
    auto* b = new web::Button(this, std::move(name), std::move(caption));
    b->setAlign(web::Align::Right); // keeps to the reading end
    b->setWidth(std::max(96, TextWidth(b->captionText()) + 32));
    return b;
}

web::Button* ButtonBar::addPrimary(std::string name, Text caption)
{
    web::Button* b = add(std::move(name), std::move(caption));
    b->setDefault(true);
    form_->setDefaultButton(b);
    return b;
}

web::Button* ButtonBar::addCancel(std::string name, Text caption)
{
    web::Button* b = add(std::move(name), std::move(caption));
    b->setCancel(true);
    b->setModalResult(web::mrCancel);
    form_->setCancelButton(b);
    return b;
}

OkCancel AddOkCancel(web::Form* form, std::string okName, std::string cancelName, Text okCaption,
                     Text cancelCaption)
{
    auto* bar = new ButtonBar(form);
    web::Button* ok = bar->addPrimary(std::move(okName), std::move(okCaption));
    web::Button* cancel = bar->addCancel(std::move(cancelName), std::move(cancelCaption));
    return {bar, ok, cancel};
}

// --- FieldRows ------------------------------------------------------------------------------

FieldRows::FieldRows(web::Control* parent, std::string name) : Panel(parent, std::move(name))
{
    setChildLayout(web::ChildLayout::Flow, kGap);
    setWidth(kWholeLine);
}

web::Panel* FieldRows::addLine()
{
    return line(this);
}

web::Panel* FieldRows::addRow(Text caption, std::string labelName)
{
    web::Panel* row = line(this);
    auto* l = new web::Label(row, std::move(labelName), std::move(caption));
    labels_.push_back(l);
    labelWidth_ = std::max(labelWidth_, TextWidth(l->captionText()) + kLabelSpace);
    alignLabels();
    return row;
}

void FieldRows::alignLabels()
{
    for (web::Label* l : labels_)
        l->setWidth(labelWidth_);
}

web::Edit* FieldRows::addEdit(std::string name, Text caption, web::EditMode mode, int maxLength,
                              std::string labelName)
{
    web::Panel* row = addRow(std::move(caption), labelName.empty() ? "lbl" + name : labelName);
    auto* e = new web::Edit(row, std::move(name), mode);
    e->setCaption(row->children().front()->captionText()); // its name for screen readers
    e->setAlign(web::Align::Client);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

web::ComboBox* FieldRows::addCombo(std::string name, Text caption, std::vector<std::string> items,
                                   web::ComboStyle style, std::string labelName)
{
    web::Panel* row = addRow(std::move(caption), labelName.empty() ? "lbl" + name : labelName);
    auto* c = new web::ComboBox(row, std::move(name), style);
    c->setCaption(row->children().front()->captionText());
    c->setAlign(web::Align::Client);
    c->setItems(std::move(items));
    return c;
}

web::CheckBox* FieldRows::addCheck(std::string name, Text caption)
{
    auto* c = new web::CheckBox(this, std::move(name), std::move(caption));
    c->setWidth(kWholeLine);
    return c;
}

web::Panel* AddContent(web::Control* parent, std::string name, int gap)
{
    auto* p = new web::Panel(parent, std::move(name));
    p->setAlign(web::Align::Client);
    p->setChildLayout(web::ChildLayout::Flow, gap);
    return p;
}

web::GroupBox* AddGroup(web::Control* parent, std::string name, Text caption)
{
    auto* g = new web::GroupBox(parent, std::move(name));
    g->setCaption(std::move(caption));
    g->setChildLayout(web::ChildLayout::Flow, kGap);
    g->setWidth(kWholeLine);
    return g;
}

} // namespace kit
