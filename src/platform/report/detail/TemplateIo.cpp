/*
 * Reads and writes report templates as XML text, converting between the XmlElement tree from
 * parseXml and the page, band and object model. Reading runs readTemplate → readData and readPage
 * → readBand → readObject, and each step wraps its element in an Attrs: values are checked, and
 * any attribute that nobody asked for ends in a TemplateError carrying the element's line. Writing
 * runs writeTemplate → writeObject through a Writer that builds indented text and leaves out many
 * attributes whose value equals the default the reader would apply. Pages[0] is a data page that
 * is created on reading and skipped on writing.
 */
#include "platform/report/detail/TemplateIo.h"

#include "platform/report/Band.h"
#include "platform/report/BarcodeView.h"
#include "platform/report/ChartView.h"
#include "platform/report/LineView.h"
#include "platform/report/MemoView.h"
#include "platform/report/PictureView.h"
#include "platform/report/QrCodeView.h"
#include "platform/report/ShapeView.h"
#include "platform/report/Value.h"
#include "platform/report/detail/Xml.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace platform::report::detail {

namespace {

// Written into every template, and the only value readTemplate accepts in the version attribute; a
// missing version counts as this one.
constexpr const char* kFormatVersion = "1";

// Reads the attributes of one element, remembering which were used so that a misspelt one is
// reported instead of silently ignored.
class Attrs {
public:
    // Holds a reference, so the element must outlive the Attrs; every attribute starts out unused.
    explicit Attrs(const XmlElement& e) : e_(e) {}

    // Throws a TemplateError shaped "line N: <name>: what", where N is the line on which the
    // element's start tag began.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw TemplateError("line " + std::to_string(e_.line) + ": <" + e_.name + ">: " + what);
    }

    // Marks the key as used even when the attribute is absent, so merely asking for an optional
    // attribute keeps checkAllUsed quiet about it; returns null when absent.
    const std::string* get(const char* key)
    {
        used_.insert(key);
        return e_.attribute(key);
    }
    std::string text(const char* key, std::string def = {})
    {
        const std::string* v = get(key);
        return v ? *v : def;
    }
    // The whole value must parse, so "12mm" fails because from_chars stops at the 'm', and a blank
    // value fails too; infinities and NaN are rejected. An absent attribute returns def without
    // any check.
    double number(const char* key, double def)
    {
        const std::string* v = get(key);
        if (!v)
            return def;
        double d = 0;
        auto r = std::from_chars(v->data(), v->data() + v->size(), d);
        if (r.ec != std::errc() || r.ptr != v->data() + v->size() || !std::isfinite(d))
            fail(std::string("attribute ") + key + " is not a number: \"" + *v + "\"");
        return d;
    }
    // Goes through number, so the default is checked against the range as well; "2.5" or a value
    // outside min..max fails, while "3" or "3.0" gives 3.
    int integer(const char* key, int def, int min, int max)
    {
        double d = number(key, def);
        if (d != std::floor(d) || d < min || d > max)
            fail(std::string("attribute ") + key + " must be a whole number from " +
                 std::to_string(min) + " to " + std::to_string(max));
        return static_cast<int>(d);
    }
    // Only the four spellings true, 1, false and 0 are accepted; fail never returns, so nothing
    // needs to follow it.
    bool flag(const char* key, bool def)
    {
        const std::string* v = get(key);
        if (!v)
            return def;
        if (*v == "true" || *v == "1")
            return true;
        if (*v == "false" || *v == "0")
            return false;
        fail(std::string("attribute ") + key + " must be true or false");
    }
    // Parsing is left to Color::parse; the message names the forms it is meant to accept.
    Color color(const char* key, Color def)
    {
        const std::string* v = get(key);
        if (!v)
            return def;
        Color c;
        if (!Color::parse(*v, c))
            fail(std::string("attribute ") + key + " is not a colour (#RRGGBB or none)");
        return c;
    }
    // Words separated by blanks or commas.
    std::vector<std::string> words(const char* key)
    {
        // The appended blank flushes the last word, and runs of separators give no empty words, so
        // "bold, italic" yields bold and italic; tabs and newlines stay inside words.
        std::vector<std::string> out;
        const std::string* v = get(key);
        if (!v)
            return out;
        std::string word;
        for (char c : *v + " ") {
            if (c == ' ' || c == ',') {
                if (!word.empty())
                    out.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        return out;
    }
    // Throws on the first attribute, in document order, that no getter asked for, so call it only
    // after every getter for this element has run.
    void checkAllUsed() const
    {
        for (const auto& [k, v] : e_.attributes)
            if (!used_.count(k))
                fail("unknown attribute " + k);
    }

private:
    const XmlElement& e_;
    std::set<std::string> used_;
};

// Read for every object kind; a missing position or size gives 0, and a missing description keeps
// the one the freshly built component already has.
void readCommon(Attrs& a, ReportComponent& c)
{
    c.setName(a.text("name"));
    c.setLeft(a.number("left", 0));
    c.setTop(a.number("top", 0));
    c.setWidth(a.number("width", 0));
    c.setHeight(a.number("height", 0));
    c.setDescription(a.text("description", c.description()));
    c.setHint(a.text("hint"));
}

std::unique_ptr<MemoView> readMemo(const XmlElement& e, Attrs& a)
{
    auto m = std::make_unique<MemoView>();
    readCommon(a, *m);
    m->setText(e.text);
    // Font and frame are changed in place through references, starting from a fresh MemoView's
    // values, so each absent attribute leaves that default.
    Font& f = m->font();
    f.family = a.text("font", f.family);
    f.size = a.number("size", f.size);
    // Checked after reading, so the default size passes through the same range test.
    if (f.size <= 0 || f.size > 500)
        a.fail("font size out of range");
    // Styles can only be switched on; one that is left out keeps the default font's setting.
    for (const auto& s : a.words("style")) {
        if (s == "bold")
            f.bold = true;
        else if (s == "italic")
            f.italic = true;
        else if (s == "underline")
            f.underline = true;
        else
            a.fail("unknown font style " + s);
    }
    f.color = a.color("color", f.color);
    m->setFill(a.color("fill", m->fill()));
    Frame& fr = m->frame();
    // "all" sets all four sides; writeObject never writes it and lists each side instead, and both
    // forms read back the same.
    for (const auto& s : a.words("frame")) {
        if (s == "left")
            fr.left = true;
        else if (s == "right")
            fr.right = true;
        else if (s == "top")
            fr.top = true;
        else if (s == "bottom")
            fr.bottom = true;
        else if (s == "all")
            fr.left = fr.right = fr.top = fr.bottom = true;
        else
            a.fail("unknown frame line " + s);
    }
    fr.color = a.color("frameColor", fr.color);
    fr.width = a.number("frameWidth", fr.width);
    // An absent align reads as left and an absent valign as top, which are the values writeObject
    // leaves out.
    std::string align = a.text("align", "left");
    if (align == "left")
        m->setHAlign(HAlign::Left);
    else if (align == "right")
        m->setHAlign(HAlign::Right);
    else if (align == "center")
        m->setHAlign(HAlign::Center);
    else if (align == "justify")
        m->setHAlign(HAlign::Justify);
    else
        a.fail("align must be left, right, center or justify");
    std::string valign = a.text("valign", "top");
    if (valign == "top")
        m->setVAlign(VAlign::Top);
    else if (valign == "center")
        m->setVAlign(VAlign::Center);
    else if (valign == "bottom")
        m->setVAlign(VAlign::Bottom);
    else
        a.fail("valign must be top, center or bottom");
    m->setGapX(a.number("gapX", m->gapX()));
    m->setGapY(a.number("gapY", m->gapY()));
    // rtl defaults to false and wordWrap to true, the same defaults flagIf compares against when
    // writing.
    m->setRightToLeft(a.flag("rtl", false));
    m->setWordWrap(a.flag("wordWrap", true));
    m->setFormat(a.text("format"));
    return m;
}

// Builds one band object, with the kind taken from the element name; each kind starts from a
// freshly built view, so omitted attributes keep its defaults.
std::unique_ptr<ReportComponent> readObject(const XmlElement& e)
{
    Attrs a(e);
    std::unique_ptr<ReportComponent> obj;
    if (e.name == "memo") {
        obj = readMemo(e, a);
    } else if (e.name == "line") {
        auto l = std::make_unique<LineView>();
        readCommon(a, *l);
        l->setColor(a.color("color", l->color()));
        l->setLineWidth(a.number("lineWidth", l->lineWidth()));
        obj = std::move(l);
    } else if (e.name == "rect") {
        auto s = std::make_unique<ShapeView>();
        readCommon(a, *s);
        s->setColor(a.color("color", s->color()));
        s->setFill(a.color("fill", s->fill()));
        s->setLineWidth(a.number("lineWidth", s->lineWidth()));
        obj = std::move(s);
    } else if (e.name == "picture") {
        auto p = std::make_unique<PictureView>();
        readCommon(a, *p);
        p->setFile(a.text("file"));
        p->setDataset(a.text("dataset"));
        p->setDataField(a.text("field"));
        p->setKeepAspect(a.flag("keepAspect", true));
        obj = std::move(p);
    } else if (e.name == "barcode") {
        auto b = std::make_unique<BarcodeView>();
        readCommon(a, *b);
        b->setBarType(a.text("type", b->barType()));
        // The type is checked as soon as it is read, so an unknown type is reported before any
        // later problem with the element.
        if (!BarcodeView::knownBarType(b->barType()))
            a.fail("unknown barcode type " + b->barType());
        b->setText(a.text("text"));
        b->setShowText(a.flag("showText", true));
        b->setColor(a.color("color", b->color()));
        obj = std::move(b);
    } else if (e.name == "qrcode") {
        auto q = std::make_unique<QrCodeView>();
        readCommon(a, *q);
        q->setText(a.text("text"));
        q->setDataset(a.text("dataset"));
        q->setDataField(a.text("field"));
        q->setMargin(a.integer("margin", q->margin(), 0, 100));
        q->setPixelSize(a.integer("pixelSize", q->pixelSize(), 1, 100));
        // level defaults to 0 whatever the view's current level is, and the whole number 0 to 3 is
        // cast straight to QrErrorCorrection.
        q->setLevel(static_cast<QrErrorCorrection>(a.integer("level", 0, 0, 3)));
        q->setColor(a.color("color", q->color()));
        obj = std::move(q);
    } else if (e.name == "chart") {
        auto c = std::make_unique<ChartView>();
        readCommon(a, *c);
        c->setDataset(a.text("dataset"));
        c->setCategory(a.text("category"));
        c->setValue(a.text("value"));
        c->setBarColor(a.color("barColor", c->barColor()));
        c->setFontSize(a.number("fontSize", c->fontSize()));
        obj = std::move(c);
    } else {
        // An unknown element name throws without the "<name>:" part, because no Attrs check runs
        // for it.
        throw TemplateError("line " + std::to_string(e.line) + ": unknown object <" + e.name + ">");
    }
    // Checked after readCommon, so given and default sizes are both covered; checkAllUsed comes
    // last, after every getter.
    if (obj->width() < 0 || obj->height() < 0)
        a.fail("negative size");
    a.checkAllUsed();
    // Objects are leaves: any child element fails, and the error reports the child's own line.
    if (!e.children.empty())
        throw TemplateError("line " + std::to_string(e.children[0].line) + ": <" + e.name +
                            "> holds no elements");
    return obj;
}

// Which optional attributes are read depends on the band type, and one the type does not read
// stays unused, so checkAllUsed rejects it as unknown, for example rowCount on a group header.
std::unique_ptr<Band> readBand(const XmlElement& e, BandType type)
{
    Attrs a(e);
    auto band = std::make_unique<Band>(type);
    band->setName(a.text("name"));
    band->setHeight(a.number("height", 0));
    if (band->height() < 0)
        a.fail("negative height");
    if (type == BandType::MasterData) {
        band->setDataset(a.text("dataset"));
        // rowCount defaults to 1 and may be anything from 0 to one million.
        band->setRowCount(a.integer("rowCount", 1, 0, 1000000));
    }
    if (type == BandType::GroupHeader) {
        band->setCondition(a.text("condition"));
        if (band->condition().empty())
            a.fail("a group header needs a condition");
    }
    if (type == BandType::Header || type == BandType::GroupHeader)
        band->setReprintOnNewPage(a.flag("reprintOnNewPage", false));
    if (type != BandType::PageHeader && type != BandType::PageFooter)
        band->setStartNewPage(a.flag("startNewPage", false));
    band->setDescription(a.text("description"));
    // Attributes are checked before children, so an attribute error on the band is reported ahead
    // of errors in its objects.
    a.checkAllUsed();
    for (const auto& child : e.children)
        band->add(readObject(child));
    return band;
}

// Paper size defaults to 210 by 297 and each side must lie within 5 to 5000; margins are optional.
std::unique_ptr<ReportPage> readPage(const XmlElement& e)
{
    Attrs a(e);
    auto page = std::make_unique<ReportPage>();
    page->setName(a.text("name"));
    double w = a.number("width", 210), h = a.number("height", 297);
    if (w < 5 || h < 5 || w > 5000 || h > 5000)
        a.fail("paper size out of range (5 to 5000 mm)");
    page->setPaperSize(w, h);
    // get marks margins as used and tests whether it is present, then words reads it again; each
    // word must parse fully as a non-negative number, and there must be exactly four, for example
    // "10 15 10 15".
    if (a.get("margins")) {
        std::vector<double> m;
        for (const auto& word : a.words("margins")) {
            double d = 0;
            auto r = std::from_chars(word.data(), word.data() + word.size(), d);
            if (r.ec != std::errc() || r.ptr != word.data() + word.size() || d < 0)
                a.fail("margins must be four numbers: left top right bottom");
            m.push_back(d);
        }
        if (m.size() != 4)
            a.fail("margins must be four numbers: left top right bottom");
        page->setMargins(m[0], m[1], m[2], m[3]);
    }
    // Runs whether or not margins were given, so the page's own margins must also leave room on
    // the paper.
    if (page->printableWidth() <= 0 || page->printableHeight() <= 0)
        a.fail("the margins leave no room on the paper");
    a.checkAllUsed();
    // Each child's element name must map to a band type, and bands are added in document order.
    for (const auto& child : e.children) {
        BandType type;
        if (!bandTypeFromName(child.name, type))
            throw TemplateError("line " + std::to_string(child.line) + ": unknown band <" +
                                child.name + ">");
        page->add(readBand(child, type));
    }
    // Called once, after every band has been added.
    page->updateBandWidths();
    return page;
}

// The data element itself takes no attributes; each child is either a named dataset or a variable
// whose value is the element's text content, whitespace included.
void readData(const XmlElement& e, TemplateContent& out)
{
    Attrs(e).checkAllUsed();
    for (const auto& child : e.children) {
        Attrs a(child);
        if (child.name == "dataset") {
            std::string name = a.text("name");
            if (name.empty())
                a.fail("a dataset needs a name");
            out.datasets.push_back(std::move(name));
        } else if (child.name == "variable") {
            std::string name = a.text("name");
            if (name.empty())
                a.fail("a variable needs a name");
            out.variables.emplace_back(std::move(name), child.text);
        } else {
            a.fail("unknown data definition");
        }
        // Checked per child, after its name has been read.
        a.checkAllUsed();
    }
}

// ---- writing ----------------------------------------------------------------------------

class Writer {
public:
    // Returns everything written so far as one string.
    std::string take() { return out_.str(); }

    // Writes an indented start tag without closing it, so attributes can follow; each depth level
    // adds two spaces.
    void open(int depth, const char* element)
    {
        out_ << std::string(depth * 2, ' ') << '<' << element;
    }
    // Every value is escaped in attribute mode and wrapped in double quotes, which is why
    // escapeXml turns '"' into a reference in that mode.
    void attr(const char* key, const std::string& value)
    {
        out_ << ' ' << key << "=\"" << escapeXml(value, true) << '"';
    }
    void attrIf(const char* key, const std::string& value)
    {
        if (!value.empty())
            attr(key, value);
    }
    void num(const char* key, double v) { attr(key, formatNumber(v)); }
    // Compares exactly, so a value that differs from the default by any amount is written.
    void numIf(const char* key, double v, double def)
    {
        if (v != def)
            num(key, v);
    }
    void flagIf(const char* key, bool v, bool def)
    {
        if (v != def)
            attr(key, v ? "true" : "false");
    }
    void colorIf(const char* key, Color c, Color def)
    {
        if (!(c == def))
            attr(key, c.toText());
    }
    void closeEmpty() { out_ << "/>\n"; }
    // With newline false, text content can follow the tag directly.
    void closeStart(bool newline = true) { out_ << (newline ? ">\n" : ">"); }
    // With indent false, the end tag comes straight after text content, with nothing in between.
    void end(int depth, const char* element, bool indent = true)
    {
        if (indent)
            out_ << std::string(depth * 2, ' ');
        out_ << "</" << element << ">\n";
    }
    void raw(const std::string& s) { out_ << s; }

private:
    std::ostringstream out_;
};

// The reader keeps a component's existing description when none is given, so a kind whose default
// description is not empty passes it here to leave it out; position and size are always written.
void writeCommon(Writer& w, const ReportComponent& c, const char* defaultDescription = "")
{
    w.attrIf("name", c.name());
    w.num("left", c.left());
    w.num("top", c.top());
    w.num("width", c.width());
    w.num("height", c.height());
    if (c.description() != defaultDescription)
        w.attr("description", c.description());
    w.attrIf("hint", c.hint());
}

// Writes one band object as an element: memo may carry text content and closes itself, each other
// kind has attributes only and ends with closeEmpty, and an object of no listed kind writes
// nothing.
void writeObject(Writer& w, const ReportComponent& c, int depth)
{
    if (auto m = c.as<MemoView>()) {
        // A default MemoView supplies the values to compare against, so only changed settings are
        // written.
        MemoView def;
        w.open(depth, "memo");
        writeCommon(w, c);
        const Font& f = m->font();
        if (f.family != def.font().family)
            w.attr("font", f.family);
        w.numIf("size", f.size, def.font().size);
        std::string style;
        for (auto [on, word] :
             {std::pair{f.bold, "bold"}, {f.italic, "italic"}, {f.underline, "underline"}})
            if (on)
                style += (style.empty() ? "" : " ") + std::string(word);
        w.attrIf("style", style);
        w.colorIf("color", f.color, def.font().color);
        w.colorIf("fill", m->fill(), def.fill());
        const Frame& fr = m->frame();
        std::string frame;
        for (auto [on, word] : {std::pair{fr.left, "left"},
                                {fr.right, "right"},
                                {fr.top, "top"},
                                {fr.bottom, "bottom"}})
            if (on)
                frame += (frame.empty() ? "" : " ") + std::string(word);
        w.attrIf("frame", frame);
        w.colorIf("frameColor", fr.color, def.frame().color);
        w.numIf("frameWidth", fr.width, def.frame().width);
        // The name is picked by the enum's integer value; left and top are omitted because the
        // reader assumes them.
        static const char* aligns[] = {"left", "right", "center", "justify"};
        static const char* valigns[] = {"top", "center", "bottom"};
        if (m->hAlign() != HAlign::Left)
            w.attr("align", aligns[static_cast<int>(m->hAlign())]);
        if (m->vAlign() != VAlign::Top)
            w.attr("valign", valigns[static_cast<int>(m->vAlign())]);
        w.numIf("gapX", m->gapX(), def.gapX());
        w.numIf("gapY", m->gapY(), def.gapY());
        w.flagIf("rtl", m->rightToLeft(), false);
        w.flagIf("wordWrap", m->wordWrap(), true);
        w.attrIf("format", m->format());
        // Text goes between the tags with no added whitespace, because the parser keeps every
        // character of content and an indent or newline here would change the text read back;
        // empty text gives a self-closing tag.
        if (m->text().empty()) {
            w.closeEmpty();
        } else {
            w.closeStart(false);
            w.raw(escapeXml(m->text(), false));
            w.end(depth, "memo", false);
        }
        return;
    }
    if (auto l = c.as<LineView>()) {
        w.open(depth, "line");
        writeCommon(w, c);
        w.colorIf("color", l->color(), Color::black());
        w.numIf("lineWidth", l->lineWidth(), 1);
    } else if (auto s = c.as<ShapeView>()) {
        w.open(depth, "rect");
        writeCommon(w, c);
        w.colorIf("color", s->color(), Color::black());
        w.colorIf("fill", s->fill(), Color::transparent());
        w.numIf("lineWidth", s->lineWidth(), 1);
    } else if (auto p = c.as<PictureView>()) {
        w.open(depth, "picture");
        writeCommon(w, c);
        w.attrIf("file", p->file());
        w.attrIf("dataset", p->dataset());
        w.attrIf("field", p->dataField());
        w.flagIf("keepAspect", p->keepAspect(), true);
    } else if (auto b = c.as<BarcodeView>()) {
        w.open(depth, "barcode");
        writeCommon(w, c);
        // code128 is the one type value that is left out.
        if (b->barType() != "code128")
            w.attr("type", b->barType());
        w.attrIf("text", b->text());
        w.flagIf("showText", b->showText(), true);
        w.colorIf("color", b->color(), Color::black());
    } else if (auto q = c.as<QrCodeView>()) {
        w.open(depth, "qrcode");
        writeCommon(w, c, QrCodeView::kDefaultDescription);
        w.attrIf("text", q->text());
        w.attrIf("dataset", q->dataset());
        w.attrIf("field", q->dataField());
        w.numIf("margin", q->margin(), 4);
        w.numIf("pixelSize", q->pixelSize(), 3);
        // level is written as its integer, the form the reader's integer attribute takes back.
        w.numIf("level", static_cast<int>(q->level()), 0);
        w.colorIf("color", q->color(), Color::black());
    } else if (auto ch = c.as<ChartView>()) {
        w.open(depth, "chart");
        writeCommon(w, c);
        w.attrIf("dataset", ch->dataset());
        w.attrIf("category", ch->category());
        w.attrIf("value", ch->value());
        w.colorIf("barColor", ch->barColor(), ChartView().barColor());
        w.numIf("fontSize", ch->fontSize(), 8);
    } else {
        return; // pages and bands are not objects of a band
    }
    w.closeEmpty();
}

} // namespace

// Parses the text, turns XML errors into TemplateError, then reads the root's attributes, an
// optional data element and the pages. The result has the data page at index 0, followed by one
// page per page element in document order, so a template with no pages gives only the data page.
TemplateContent readTemplate(std::string_view text)
{
    XmlElement root;
    try {
        root = parseXml(text);
    } catch (const XmlError& e) {
        throw TemplateError(e.what());
    }
    if (root.name != "report")
        throw TemplateError("not a report template (the root element is <" + root.name + ">)");
    TemplateContent out;
    {
        Attrs a(root);
        out.name = a.text("name");
        // A missing version is taken to be the current one.
        std::string version = a.text("version", kFormatVersion);
        if (version != kFormatVersion)
            a.fail("template format version " + version + " is not supported");
        a.checkAllUsed();
    }
    // Index 0 is the data page, made here rather than read, and writeTemplate skips it.
    out.pages.push_back(std::make_unique<ReportPage>(true));
    bool seenPage = false, seenData = false;
    for (const auto& child : root.children) {
        if (child.name == "data") {
            // data may appear at most once and only before the first page; seenPage serves only
            // this order check.
            if (seenData || seenPage)
                throw TemplateError("line " + std::to_string(child.line) +
                                    ": <data> must come once, before the pages");
            seenData = true;
            readData(child, out);
        } else if (child.name == "page") {
            seenPage = true;
            out.pages.push_back(readPage(child));
        } else {
            throw TemplateError("line " + std::to_string(child.line) + ": unknown element <" +
                                child.name + ">");
        }
    }
    return out;
}

// Writes the whole template. The data element is always written, even when empty, and pages are
// written from index 1, since index 0 is the data page that readTemplate recreates. Of a page's
// objects only bands are written.
std::string writeTemplate(const std::string& name, const std::vector<std::string>& datasets,
                          const std::vector<std::pair<std::string, std::string>>& variables,
                          const std::vector<std::unique_ptr<ReportPage>>& pages)
{
    Writer w;
    w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.open(0, "report");
    w.attr("version", kFormatVersion);
    w.attrIf("name", name);
    w.closeStart();
    w.open(1, "data");
    w.closeStart();
    for (const auto& d : datasets) {
        w.open(2, "dataset");
        w.attr("name", d);
        w.closeEmpty();
    }
    for (const auto& [k, v] : variables) {
        w.open(2, "variable");
        w.attr("name", k);
        w.closeStart(false);
        // Variable values go between the tags with no added whitespace, so they read back
        // unchanged.
        w.raw(escapeXml(v, false));
        w.end(2, "variable", false);
    }
    w.end(1, "data");
    for (std::size_t i = 1; i < pages.size(); ++i) {
        const ReportPage& p = *pages[i];
        w.open(1, "page");
        w.attrIf("name", p.name());
        w.num("width", p.paperWidth());
        w.num("height", p.paperHeight());
        // All four margins are always written, in the left top right bottom order readPage
        // expects.
        w.attr("margins", formatNumber(p.marginLeft()) + " " + formatNumber(p.marginTop()) + " " +
                              formatNumber(p.marginRight()) + " " + formatNumber(p.marginBottom()));
        w.closeStart();
        for (const auto& obj : p.objects()) {
            const Band* band = obj->as<Band>();
            if (!band)
                continue;
            const char* element = bandTypeName(band->type());
            w.open(2, element);
            w.attrIf("name", band->name());
            w.num("height", band->height());
            if (band->type() == BandType::MasterData) {
                w.attrIf("dataset", band->dataset());
                w.numIf("rowCount", band->rowCount(), 1);
            }
            // condition is written even when empty, because readBand requires every group header
            // to have one.
            if (band->type() == BandType::GroupHeader)
                w.attr("condition", band->condition());
            w.flagIf("reprintOnNewPage", band->reprintOnNewPage(), false);
            w.flagIf("startNewPage", band->startNewPage(), false);
            w.attrIf("description", band->description());
            // A band without objects becomes a self-closing element.
            if (band->objects().empty()) {
                w.closeEmpty();
                continue;
            }
            w.closeStart();
            for (const auto& child : band->objects())
                writeObject(w, *child, 3);
            w.end(2, element);
        }
        w.end(1, "page");
    }
    w.end(0, "report");
    return w.take();
}

} // namespace platform::report::detail
