#include "platform/report/detail/Preparer.h"

#include "platform/report/detail/Expression.h"
#include "platform/report/detail/Symbols.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace platform::report::detail {

namespace {

const std::string kTotalPagesMark = "\x01TotalPages#\x01";

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string describe(const ReportComponent& c)
{
    return c.name().empty() ? std::string("an unnamed object") : c.name();
}

// A printf format for one floating-point number ("%.2f", "%8.1f %%"), so that a template can
// never hand snprintf an argument it does not expect.
bool validNumberFormat(const std::string& f)
{
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < f.size() && std::strchr("-+ 0#", f[i]))
            ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
                ++i;
        }
        if (i >= f.size() || !std::strchr("fFeEgG", f[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

struct DatasetState {
    RowSource* source = nullptr;
    std::unordered_map<std::string, int> fieldIndex; // upper-case name -> index
    std::vector<int> usedFields;                     // fields the template reads
    std::vector<Value> row;                          // the row last read by a data band
    bool hasRow = false;
    const std::vector<Value>* override = nullptr; // the previous row, while a group closes
};

struct Accumulator {
    std::string function;
    const Node* argument = nullptr; // null for COUNT
    const Band* dataBand = nullptr;
    const Band* owner = nullptr; // the band whose printing the value serves (reset scope)
    double sum = 0, min = 0, max = 0;
    long count = 0;
};

struct Section {
    Band* header = nullptr;
    std::vector<Band*> groupHeaders;
    Band* data = nullptr;
    std::vector<Band*> groupFooters; // same index as the group header they close; may be null
    Band* footer = nullptr;
};

struct PagePlan {
    const ReportPage* page = nullptr;
    Band* title = nullptr;
    Band* pageHeader = nullptr;
    Band* pageFooter = nullptr;
    Band* summary = nullptr;
    std::vector<Section> sections;
};

struct Compiled {
    std::string source; // the text the parts were made from
    std::vector<TextPart> parts;
};

class Preparer : public EvalContext {
public:
    explicit Preparer(const PrepareInput& in) : in_(in) {}

    std::vector<PreparedPage> run()
    {
        compileVariables();
        std::vector<PagePlan> plans;
        for (std::size_t i = 1; i < in_.pages.size(); ++i)
            plans.push_back(plan(*in_.pages[i]));
        for (auto& p : plans)
            compilePage(p);
        for (auto& [name, ds] : datasets_)
            ds.source->first();
        fillCharts();
        for (auto& p : plans)
            layout(p);
        resolveTotalPages();
        return std::move(out_);
    }

    // --- EvalContext --------------------------------------------------------------------------
    Value field(const std::string& dataset, const std::string& field) override
    {
        DatasetState& ds = datasetState(dataset, nullptr);
        int index = fieldOf(ds, dataset, field, nullptr);
        if (ds.override)
            return (*ds.override)[index];
        if (ds.hasRow)
            return ds.row[index];
        return ds.source->eof() ? Value() : ds.source->value(index);
    }
    Value name(const std::string& name) override
    {
        auto it = variables_.find(upper(name));
        if (it == variables_.end())
            throw ExpressionError("unknown variable " + name);
        if (++variableDepth_ > 32) {
            variableDepth_ = 0;
            throw ExpressionError("variable " + name + " refers to itself");
        }
        Value v = evaluate(*it->second, *this);
        --variableDepth_;
        return v;
    }
    Value page() override { return Value::ofNumber(static_cast<double>(out_.size())); }
    Value totalPages() override { return Value::ofText(kTotalPagesMark); }
    Value line() override { return Value::ofNumber(line_); }
    Value call(const std::string& name, const std::vector<Value>& args) override
    {
        auto it = in_.functions.find(name);
        if (it == in_.functions.end())
            throw ExpressionError("unknown function " + name);
        try {
            return it->second(args);
        } catch (const ExpressionError&) {
            throw;
        } catch (const std::exception& e) {
            throw ExpressionError(name + ": " + e.what());
        }
    }
    Value aggregate(int index) override
    {
        const Accumulator& a = accumulators_[index];
        if (a.function == "COUNT")
            return Value::ofNumber(static_cast<double>(a.count));
        if (a.function == "SUM")
            return Value::ofNumber(a.sum);
        if (a.count == 0)
            return a.function == "AVG" ? Value::ofNumber(0) : Value();
        if (a.function == "AVG")
            return Value::ofNumber(a.sum / a.count);
        return Value::ofNumber(a.function == "MIN" ? a.min : a.max);
    }

private:
    // --- compiling -------------------------------------------------------------------------------
    void compileVariables()
    {
        for (const auto& [name, expr] : in_.variables) {
            NodePtr node;
            try {
                node = parseExpression(expr);
            } catch (const ExpressionError& e) {
                // Callers quote texts without escaping quotes inside them ('O'Brien'): such a
                // value is still the text between the outer quotes, not a broken report.
                if (expr.size() >= 2 && expr.front() == '\'' && expr.back() == '\'') {
                    node = std::make_unique<Node>();
                    node->literal = Value::ofText(expr.substr(1, expr.size() - 2));
                } else {
                    throw PrepareError("variable " + name + ": " + e.what());
                }
            }
            checkFields(*node, "variable " + name);
            variables_[upper(name)] = std::move(node);
        }
    }

    DatasetState& datasetState(const std::string& name, const ReportComponent* user)
    {
        std::string key = upper(name);
        auto it = datasets_.find(key);
        if (it != datasets_.end())
            return it->second;
        RowSource* src = in_.findDataset(name);
        if (!src)
            throw PrepareError((user ? describe(*user) + ": " : std::string()) + "dataset \"" +
                               name + "\" is not attached to the report");
        DatasetState& ds = datasets_[key];
        ds.source = src;
        return ds;
    }
    int fieldOf(DatasetState& ds, const std::string& dataset, const std::string& field,
                const std::string* where)
    {
        std::string key = upper(field);
        auto it = ds.fieldIndex.find(key);
        if (it != ds.fieldIndex.end())
            return it->second;
        int index = ds.source->fieldIndex(field);
        if (index < 0)
            throw PrepareError((where ? *where + ": " : std::string()) + "dataset \"" + dataset +
                               "\" has no field \"" + field + "\"");
        ds.fieldIndex[key] = index;
        ds.usedFields.push_back(index);
        return index;
    }
    // Resolves every field of a tree now, so a wrong name fails before anything is printed.
    // Every field read exists, and every function called is the engine's or the host's.
    void checkFields(Node& n, const std::string& where)
    {
        forEachNode(n, [&](Node& node) {
            if (node.op == Node::Op::Field) {
                DatasetState& ds = datasetState(node.a, nullptr);
                fieldOf(ds, node.a, node.b, &where);
            } else if (node.op == Node::Op::Call && node.a != "IIF" &&
                       !isAggregateFunction(node.a) && !in_.functions.count(node.a)) {
                throw PrepareError(where + ": unknown function " + node.a);
            }
        });
    }

    PagePlan plan(const ReportPage& page)
    {
        PagePlan p;
        p.page = &page;
        Section pending;
        Section* last = nullptr; // the section whose footers may follow
        auto fail = [&](const Band& b, const std::string& what) {
            throw PrepareError("band " + describe(b) + ": " + what);
        };
        for (const auto& obj : page.objects()) {
            Band* b = const_cast<Band*>(obj->as<Band>());
            if (!b)
                continue;
            switch (b->type()) {
            case BandType::ReportTitle:
                if (!p.title)
                    p.title = b;
                break;
            case BandType::PageHeader:
                if (!p.pageHeader)
                    p.pageHeader = b;
                break;
            case BandType::PageFooter:
                if (!p.pageFooter)
                    p.pageFooter = b;
                break;
            case BandType::Summary:
                if (!p.summary)
                    p.summary = b;
                break;
            case BandType::Header:
                if (pending.header || !pending.groupHeaders.empty())
                    fail(*b, "a header must come before the group headers of its data band");
                pending.header = b;
                last = nullptr;
                break;
            case BandType::GroupHeader:
                pending.groupHeaders.push_back(b);
                last = nullptr;
                break;
            case BandType::MasterData:
                pending.data = b;
                pending.groupFooters.assign(pending.groupHeaders.size(), nullptr);
                p.sections.push_back(std::move(pending));
                pending = Section();
                last = &p.sections.back();
                break;
            case BandType::GroupFooter: {
                if (!last || last->footer)
                    fail(*b, "a group footer must follow a master data band");
                std::size_t open = 0;
                while (open < last->groupFooters.size() && !last->groupFooters[open])
                    ++open;
                if (open == 0)
                    fail(*b, "there is no group header left for this group footer");
                last->groupFooters[open - 1] = b;
                break;
            }
            case BandType::Footer:
                if (!last || last->footer)
                    fail(*b, "a footer must follow a master data band");
                last->footer = b;
                break;
            }
        }
        if (pending.header || !pending.groupHeaders.empty())
            fail(pending.header ? *pending.header : *pending.groupHeaders[0],
                 "no master data band follows");
        return p;
    }

    const Section* sectionOf(const PagePlan& p, const Band* b, const Band** dataBand)
    {
        for (const auto& s : p.sections) {
            bool in = b == s.footer || b == s.header || b == s.data;
            for (auto* g : s.groupFooters)
                in = in || g == b;
            for (auto* g : s.groupHeaders)
                in = in || g == b;
            if (in) {
                *dataBand = s.data;
                return &s;
            }
        }
        return nullptr;
    }

    // Turns SUM/COUNT/... calls of a band's texts into accumulators over a data band.
    void bindAggregates(const PagePlan& p, const Band& band, Node& root, const std::string& where)
    {
        forEachNode(root, [&](Node& n) {
            if (n.op != Node::Op::Call || !isAggregateFunction(n.a))
                return;
            Accumulator acc;
            acc.function = n.a;
            acc.owner = &band;
            // An explicit band name comes last.
            if (!n.args.empty() && n.args.back()->op == Node::Op::Name &&
                (n.a == "COUNT" || n.args.size() == 2)) {
                const std::string& wanted = n.args.back()->a;
                for (const auto& s : p.sections)
                    if (upper(s.data->name()) == upper(wanted))
                        acc.dataBand = s.data;
                if (!acc.dataBand)
                    throw PrepareError(where + ": " + n.a + ": no master data band named " +
                                       wanted);
                n.args.pop_back();
            } else if (n.args.size() == 2) {
                throw PrepareError(where + ": the second argument of " + n.a +
                                   " must be a band name");
            }
            if (!acc.dataBand) {
                const Band* data = nullptr;
                if (band.type() == BandType::GroupFooter || band.type() == BandType::Footer)
                    sectionOf(p, &band, &data);
                acc.dataBand = data;
            }
            if (!acc.dataBand && !n.args.empty()) {
                std::string ds;
                forEachNode(*n.args[0], [&](Node& f) {
                    if (f.op == Node::Op::Field && ds.empty())
                        ds = upper(f.a);
                });
                for (const auto& s : p.sections)
                    if (!acc.dataBand && !ds.empty() && upper(s.data->dataset()) == ds)
                        acc.dataBand = s.data;
            }
            if (!acc.dataBand && !p.sections.empty())
                acc.dataBand = p.sections.front().data;
            if (!acc.dataBand)
                throw PrepareError(where + ": " + n.a + " needs a master data band on the page");
            if (!n.args.empty())
                acc.argument = n.args[0].get();
            n.op = Node::Op::Aggregate;
            n.aggregate = static_cast<int>(accumulators_.size());
            accumulators_.push_back(acc);
        });
    }

    const std::string* textOf(const ReportComponent& c)
    {
        if (auto m = c.as<MemoView>())
            return &m->text();
        if (auto b = c.as<BarcodeView>())
            return &b->text();
        if (auto q = c.as<QrCodeView>())
            return &q->text();
        if (auto pic = c.as<PictureView>())
            return &pic->file();
        return nullptr;
    }

    Compiled compileText(const std::string& text, const ReportComponent& c)
    {
        Compiled out;
        out.source = text;
        try {
            out.parts = parseText(text);
        } catch (const ExpressionError& e) {
            throw PrepareError(describe(c) + ": " + e.what());
        }
        for (auto& part : out.parts)
            if (part.expr)
                checkFields(*part.expr, describe(c));
        return out;
    }

    void compilePage(PagePlan& p)
    {
        for (const auto& obj : p.page->objects()) {
            Band* band = const_cast<Band*>(obj->as<Band>());
            if (!band)
                continue;
            if (band->type() == BandType::MasterData && !band->dataset().empty()) {
                DatasetState& ds = datasetState(band->dataset(), band);
                (void)ds;
            }
            if (band->type() == BandType::GroupHeader) {
                try {
                    conditions_[band] = parseExpression(band->condition());
                } catch (const ExpressionError& e) {
                    throw PrepareError("band " + describe(*band) + ": " + e.what());
                }
                checkFields(*conditions_[band], "band " + describe(*band));
            }
            for (const auto& child : band->objects()) {
                const ReportComponent& c = *child;
                if (auto m = c.as<MemoView>();
                    m && !m->format().empty() && !validNumberFormat(m->format()))
                    throw PrepareError(describe(c) + ": format \"" + m->format() +
                                       "\" must hold one number conversion such as %.2f");
                if (const std::string* text = textOf(c)) {
                    Compiled compiled = compileText(*text, c);
                    for (auto& part : compiled.parts)
                        if (part.expr)
                            bindAggregates(p, *band, *part.expr, describe(c));
                    compiled_[&c] = std::move(compiled);
                }
                if (auto q = c.as<QrCodeView>(); q && !q->dataField().empty())
                    fieldOf(datasetState(q->dataset(), &c), q->dataset(), q->dataField(),
                            &c.name());
                if (auto pic = c.as<PictureView>(); pic && !pic->dataField().empty())
                    fieldOf(datasetState(pic->dataset(), &c), pic->dataset(), pic->dataField(),
                            &c.name());
                if (auto ch = c.as<ChartView>()) {
                    datasetState(ch->dataset(), &c);
                    try {
                        charts_[&c] = {parseExpression(ch->category()),
                                       parseExpression(ch->value())};
                    } catch (const ExpressionError& e) {
                        throw PrepareError(describe(c) + ": " + e.what());
                    }
                    checkFields(*charts_[&c].first, describe(c));
                    checkFields(*charts_[&c].second, describe(c));
                }
            }
        }
    }

    // Charts read their whole dataset once, before the layout walks the same rows.
    void fillCharts()
    {
        for (auto& [obj, exprs] : charts_) {
            auto* chart = const_cast<ChartView*>(obj->as<ChartView>());
            DatasetState& ds = datasetState(chart->dataset(), chart);
            ChartView::Series series;
            std::map<std::string, std::size_t> at;
            for (ds.source->first(); !ds.source->eof(); ds.source->next()) {
                std::string category = evalOrFail(*exprs.first, *chart).toText();
                double value = evalOrFail(*exprs.second, *chart).toNumber();
                auto [it, added] = at.emplace(category, series.size());
                if (added)
                    series.emplace_back(category, 0);
                series[it->second].second += value;
            }
            ds.source->first();
            chart->setSeries(std::move(series));
        }
    }

    Value evalOrFail(const Node& n, const ReportComponent& c)
    {
        try {
            return evaluate(n, *this);
        } catch (const ExpressionError& e) {
            throw PrepareError(describe(c) + ": " + e.what());
        }
    }

    // --- layout ----------------------------------------------------------------------------------
    void startPage()
    {
        PreparedPage page;
        page.paperWidth = plan_->page->paperWidth();
        page.paperHeight = plan_->page->paperHeight();
        out_.push_back(std::move(page));
        y_ = 0;
        if (!titleDone_ && plan_->title) {
            titleDone_ = true;
            emit(*plan_->title);
        }
        if (plan_->pageHeader)
            emit(*plan_->pageHeader);
        if (activeHeader_ && activeHeader_->reprintOnNewPage())
            emit(*activeHeader_);
        for (Band* g : activeGroups_)
            if (g && g->reprintOnNewPage())
                emit(*g);
        // Whatever is below here is the page's own: a band that does not fit even on an empty
        // page is printed (cut at the bottom) instead of breaking pages for ever.
        bodyTop_ = y_;
    }

    void finishPage()
    {
        if (plan_->pageFooter) {
            y_ = plan_->page->printableHeight() - plan_->pageFooter->height();
            emit(*plan_->pageFooter);
            for (auto& a : accumulators_)
                if (a.owner == plan_->pageFooter)
                    reset(a);
        }
    }

    double bottom() const
    {
        return plan_->page->printableHeight() -
               (plan_->pageFooter ? plan_->pageFooter->height() : 0);
    }

    // Prints a body band, moving to a new page when it does not fit.
    void print(Band& b)
    {
        bool pageHasBody = y_ > bodyTop_;
        if (pageHasBody && (b.startNewPage() || y_ + b.height() > bottom())) {
            finishPage();
            startPage();
        }
        emit(b);
    }

    void reset(Accumulator& a)
    {
        a.sum = a.min = a.max = 0;
        a.count = 0;
    }
    void resetOwnedBy(const Band* owner)
    {
        if (!owner)
            return;
        for (auto& a : accumulators_)
            if (a.owner == owner)
                reset(a);
    }
    void accumulate(const Band* data)
    {
        for (auto& a : accumulators_) {
            if (a.dataBand != data)
                continue;
            if (a.argument) {
                Value v;
                try {
                    v = evaluate(*a.argument, *this);
                } catch (const ExpressionError& e) {
                    throw PrepareError("band " + describe(*a.owner) + ": " + e.what());
                }
                if (a.function != "COUNT" && v.isNull())
                    continue;
                double d = v.toNumber();
                if (a.count == 0 || d < a.min)
                    a.min = d;
                if (a.count == 0 || d > a.max)
                    a.max = d;
                a.sum += d;
            }
            ++a.count;
        }
    }

    void readRow(DatasetState& ds)
    {
        if (ds.row.empty())
            ds.row.resize(ds.source->fieldNames().size());
        for (int i : ds.usedFields)
            ds.row[i] = ds.source->value(i);
        ds.hasRow = true;
    }

    std::string groupValue(const Band& g)
    {
        Value v = evalOrFail(*conditions_.at(&g), g);
        return std::string(1, static_cast<char>(v.kind)) + v.toText();
    }

    void printSection(const Section& s)
    {
        DatasetState* ds = nullptr;
        if (!s.data->dataset().empty())
            ds = &datasetState(s.data->dataset(), s.data);
        if (ds)
            ds->source->first();
        bool any = ds ? !ds->source->eof() : s.data->rowCount() > 0;
        if (!any)
            return;
        resetOwnedBy(s.footer);
        if (s.header)
            print(*s.header);
        activeHeader_ = s.header;
        const std::size_t groups = s.groupHeaders.size();
        std::vector<std::string> last(groups);
        std::vector<Value> previousRow;
        activeGroups_.assign(groups, nullptr);
        line_ = 0;
        for (int n = 0;; ++n) {
            if (ds ? ds->source->eof() : n >= s.data->rowCount())
                break;
            if (ds)
                readRow(*ds);
            std::vector<std::string> now(groups);
            for (std::size_t j = 0; j < groups; ++j)
                now[j] = groupValue(*s.groupHeaders[j]);
            std::size_t changed = 0;
            if (n > 0) {
                changed = groups;
                for (std::size_t j = 0; j < groups; ++j)
                    if (now[j] != last[j]) {
                        changed = j;
                        break;
                    }
                if (changed < groups) {
                    // The closing footers show the group's last row, not the new one.
                    if (ds)
                        ds->override = &previousRow;
                    closeGroups(s, changed);
                    if (ds)
                        ds->override = nullptr;
                }
            }
            for (std::size_t j = changed; j < groups; ++j) {
                resetOwnedBy(s.groupFooters[j]);
                print(*s.groupHeaders[j]);
                activeGroups_[j] = s.groupHeaders[j];
            }
            last = std::move(now);
            ++line_;
            accumulate(s.data);
            print(*s.data);
            if (ds) {
                previousRow = ds->row;
                ds->source->next();
            }
        }
        closeGroups(s, 0);
        activeGroups_.clear();
        if (s.footer)
            print(*s.footer);
        activeHeader_ = nullptr;
    }

    void closeGroups(const Section& s, std::size_t from)
    {
        // A group footer that moves to a new page takes its group's header along.
        for (std::size_t j = s.groupHeaders.size(); j-- > from;) {
            if (s.groupFooters[j])
                print(*s.groupFooters[j]);
            activeGroups_[j] = nullptr;
        }
    }

    void layout(const PagePlan& p)
    {
        plan_ = &p;
        titleDone_ = false;
        activeHeader_ = nullptr;
        activeGroups_.clear();
        startPage();
        for (const auto& s : p.sections)
            printSection(s);
        if (p.summary)
            print(*p.summary);
        finishPage();
        plan_ = nullptr;
    }

    // --- placing objects -------------------------------------------------------------------------
    std::string resolve(const ReportComponent& c, const std::string& text)
    {
        auto it = compiled_.find(&c);
        if (it == compiled_.end() || it->second.source != text)
            it = compiled_.insert_or_assign(&c, compileText(text, c)).first;
        const auto* memo = c.as<MemoView>();
        std::string out;
        for (const auto& part : it->second.parts) {
            if (!part.expr) {
                out += part.literal;
                continue;
            }
            Value v = evalOrFail(*part.expr, c);
            if (v.isNumber() && memo && !memo->format().empty()) {
                char buf[128];
                std::snprintf(buf, sizeof buf, memo->format().c_str(), v.number);
                out += buf;
            } else {
                out += v.toText();
            }
        }
        return out;
    }

    std::shared_ptr<const std::string> readPictureFile(const std::string& path)
    {
        auto it = files_.find(path);
        if (it != files_.end())
            return it->second;
        std::shared_ptr<const std::string> bytes;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream data;
            data << in.rdbuf();
            bytes = std::make_shared<const std::string>(data.str());
        }
        files_[path] = bytes;
        return bytes;
    }

    void emit(Band& band)
    {
        if (in_.onBeforePrint)
            in_.onBeforePrint(band);
        const double left = plan_->page->marginLeft() * kPxPerMm;
        const double top = plan_->page->marginTop() * kPxPerMm + y_;
        PreparedPage& page = out_.back();
        for (const auto& child : band.objects()) {
            if (in_.onBeforePrint)
                in_.onBeforePrint(*child);
            std::unique_ptr<ReportComponent> copy = child->clone();
            copy->setLeft(child->left() + left);
            copy->setTop(child->top() + top);
            if (auto m = copy->as<MemoView>()) {
                m->setText(resolve(*child, m->text()));
            } else if (auto b = copy->as<BarcodeView>()) {
                b->setText(resolve(*child, b->text()));
                std::string error;
                if (!b->text().empty() && b->text().find('\x01') == std::string::npos &&
                    !encodeBarcode(b->barType(), b->text(), error))
                    throw PrepareError(describe(*child) + ": " + error);
            } else if (auto q = copy->as<QrCodeView>()) {
                if (!q->dataField().empty())
                    q->setText(field(q->dataset(), q->dataField()).toText());
                else
                    q->setText(resolve(*child, q->text()));
                // The object takes the symbol's size.
                if (auto m = encodeQr(q->text(), q->level())) {
                    double side = (m->size + 2.0 * q->margin()) * q->pixelSize();
                    q->setWidth(side);
                    q->setHeight(side);
                }
            } else if (auto pic = copy->as<PictureView>()) {
                std::shared_ptr<const std::string> bytes;
                if (!pic->dataField().empty()) {
                    Value v = field(pic->dataset(), pic->dataField());
                    if (!v.isNull() && !v.text.empty())
                        bytes = std::make_shared<const std::string>(std::move(v.text));
                } else if (pic->picture()) {
                    bytes = pic->picture();
                } else if (!pic->file().empty()) {
                    std::string path = resolve(*child, pic->file());
                    if (!path.empty())
                        bytes = readPictureFile(path);
                }
                pic->setPicture(std::move(bytes));
            }
            page.objects.push_back(std::move(copy));
        }
        y_ += band.height();
    }

    void resolveTotalPages()
    {
        const std::string total = std::to_string(out_.size());
        auto fix = [&](std::string s) {
            for (std::size_t at; (at = s.find(kTotalPagesMark)) != std::string::npos;)
                s.replace(at, kTotalPagesMark.size(), total);
            return s;
        };
        for (auto& page : out_)
            for (auto& obj : page.objects) {
                if (auto m = obj->as<MemoView>(); m && m->text().find('\x01') != std::string::npos)
                    m->setText(fix(m->text()));
                else if (auto b = obj->as<BarcodeView>();
                         b && b->text().find('\x01') != std::string::npos)
                    b->setText(fix(b->text()));
                else if (auto q = obj->as<QrCodeView>();
                         q && q->text().find('\x01') != std::string::npos)
                    q->setText(fix(q->text()));
            }
    }

    const PrepareInput& in_;
    std::map<std::string, NodePtr> variables_;
    int variableDepth_ = 0;
    std::map<std::string, DatasetState> datasets_;
    std::vector<Accumulator> accumulators_;
    std::unordered_map<const ReportComponent*, Compiled> compiled_;
    std::map<const Band*, NodePtr> conditions_;
    std::map<const ReportComponent*, std::pair<NodePtr, NodePtr>> charts_;
    std::map<std::string, std::shared_ptr<const std::string>> files_;

    std::vector<PreparedPage> out_;
    const PagePlan* plan_ = nullptr;
    double y_ = 0, bodyTop_ = 0;
    bool titleDone_ = false;
    Band* activeHeader_ = nullptr;
    std::vector<Band*> activeGroups_;
    double line_ = 0;
};

} // namespace

std::vector<PreparedPage> prepareReport(const PrepareInput& input)
{
    Preparer p(input);
    return p.run();
}

} // namespace platform::report::detail
