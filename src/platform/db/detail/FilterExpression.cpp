/*
 * Parses a filter text once into a tree of And, Or and comparison nodes, then evaluates that tree
 * for each row. The recursive-descent Parser resolves every field name to an index through the
 * lookup at construction, so evaluation only asks the ValueAt callback for values by index. OR
 * binds looser than AND, both group left to right, and parentheses override them. Any syntax error
 * throws UsageError with the 1-based position where reading stopped.
 */
#include "platform/db/detail/FilterExpression.h"

#include "platform/db/Error.h"
#include "platform/db/detail/SqlText.h"

#include <cctype>

namespace platform::db::detail {

enum class FilterOp { Eq, Ne, Lt, Gt, Le, Ge, Like };

// left and right are set only for And and Or; field, op and value only for Compare.
struct FilterExpression::Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    int field = -1;
    FilterOp op = FilterOp::Eq;
    Variant value;
};

namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

class Parser {
public:
    Parser(std::string_view text, const FilterExpression::FieldLookup& lookup)
        : s_(text), lookup_(lookup)
    {
    }

    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto n = orExpr();
        skipSpace();
        if (i_ != s_.size())
            fail("unexpected text");
        return n;
    }

private:
    using Node = FilterExpression::Node;

    [[noreturn]] void fail(const std::string& what) const
    {
        throw UsageError("invalid filter: " + what + " at position " + std::to_string(i_ + 1));
    }

    void skipSpace()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }

    bool keyword(const char* w)
    {
        skipSpace();
        const std::size_t n = std::char_traits<char>::length(w);
        // Matches a word in any case and only as a whole word, so "ORDER" is not taken as OR
        // followed by "DER".
        if (i_ + n > s_.size() || !equalsNoCase(s_.substr(i_, n), w))
            return false;
        if (i_ + n < s_.size() && isIdentChar(s_[i_ + n]))
            return false;
        i_ += n;
        return true;
    }

    std::unique_ptr<Node> join(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto n = andExpr();
        // Each OR takes the tree built so far as its left side: "a=1 or b=2 and c=3" becomes
        // Or(a=1, And(b=2, c=3)).
        while (keyword("OR"))
            n = join(Node::Or, std::move(n), andExpr());
        return n;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto n = factor();
        while (keyword("AND"))
            n = join(Node::And, std::move(n), factor());
        return n;
    }

    std::unique_ptr<Node> factor()
    {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == '(') {
            ++i_;
            auto n = orExpr();
            skipSpace();
            if (i_ >= s_.size() || s_[i_] != ')')
                fail("')' expected");
            ++i_;
            return n;
        }
        return comparison();
    }

    // One part of a name: [bracketed] or plain.
    std::string namePart()
    {
        // A bracketed part may hold spaces and any character but ']'.
        if (i_ < s_.size() && s_[i_] == '[') {
            const auto close = s_.find(']', i_ + 1);
            if (close == std::string_view::npos)
                fail("']' expected");
            std::string n(s_.substr(i_ + 1, close - i_ - 1));
            i_ = close + 1;
            return n;
        }
        // A plain part needs at least one identifier character.
        const std::size_t b = i_;
        while (i_ < s_.size() && isIdentChar(s_[i_]))
            ++i_;
        if (b == i_)
            fail("field name expected");
        return std::string(s_.substr(b, i_ - b));
    }

    // "Field", "[Field]" or "Table.Field": the field part.
    std::string name()
    {
        skipSpace();
        std::string n = namePart();
        // Only the last dot-separated part is kept, so "Orders.Price" looks up "Price"; a dot at
        // the very end of the text is not read as a separator.
        while (i_ + 1 < s_.size() && s_[i_] == '.') {
            ++i_;
            n = namePart();
        }
        return n;
    }

    FilterOp op()
    {
        skipSpace();
        auto take = [&](std::string_view t) {
            if (s_.substr(i_, t.size()) == t) {
                i_ += t.size();
                return true;
            }
            return false;
        };
        // Two-character operators are tried before their one-character prefixes, so "<=" is not
        // read as "<" followed by a stray "=".
        if (take("<>"))
            return FilterOp::Ne;
        if (take("<="))
            return FilterOp::Le;
        if (take(">="))
            return FilterOp::Ge;
        if (take("="))
            return FilterOp::Eq;
        if (take("<"))
            return FilterOp::Lt;
        if (take(">"))
            return FilterOp::Gt;
        // LIKE goes through keyword, so it matches in any case and only as a whole word.
        if (keyword("LIKE"))
            return FilterOp::Like;
        fail("operator expected");
    }

    Variant literal()
    {
        skipSpace();
        if (i_ >= s_.size())
            fail("value expected");
        const char q = s_[i_];
        // Both ' and # delimit text and both yield a Text value; inside single quotes a doubled
        // quote stands for one, while #...# has no such escape.
        if (q == '\'' || q == '#') {
            std::string v;
            for (++i_;; ++i_) {
                if (i_ >= s_.size())
                    fail("unterminated text");
                if (s_[i_] == q) {
                    if (q == '\'' && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        v += '\'';
                        ++i_;
                        continue;
                    }
                    ++i_;
                    break;
                }
                v += s_[i_];
            }
            return Variant(std::move(v));
        }
        if (keyword("NULL"))
            return Variant::null();
        const std::size_t b = i_;
        // A number is the run of letters, digits, '.', '-' and '+' after the operator; "10"
        // becomes Integer and "1.5e3" becomes Float 1500.
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) ||
                                  s_[i_] == '.' || s_[i_] == '-' || s_[i_] == '+'))
            ++i_;
        const std::string_view t = s_.substr(b, i_ - b);
        std::int64_t n;
        if (parseInt64(t, n))
            return Variant(n);
        double d;
        if (parseDouble(t, d))
            return Variant(d);
        // Rewinding makes the error report the position where the value began, not where the run
        // stopped.
        i_ = b;
        fail("value expected");
    }

    std::unique_ptr<Node> comparison()
    {
        auto n = std::make_unique<Node>();
        const std::string field = name();
        n->field = lookup_(field);
        if (n->field < 0)
            fail("no field " + field);
        n->op = op();
        n->value = literal();
        // Null may only be tested with = and <>, which evaluate reads as is-missing and
        // is-present.
        if (n->value.isNull() && n->op != FilterOp::Eq && n->op != FilterOp::Ne)
            fail("Null compares only with = or <>");
        return n;
    }

    std::string_view s_;
    const FilterExpression::FieldLookup& lookup_;
    std::size_t i_ = 0;
};

bool evaluate(const FilterExpression::Node& n, const FilterExpression::ValueAt& value)
{
    using Node = FilterExpression::Node;
    if (n.kind == Node::And)
        return evaluate(*n.left, value) && evaluate(*n.right, value);
    if (n.kind == Node::Or)
        return evaluate(*n.left, value) || evaluate(*n.right, value);
    const Variant v = value(n.field);
    // A Null literal treats empty and null alike: "Field = Null" holds for either.
    if (n.value.isNull()) {
        const bool isNull = v.isNullOrEmpty();
        return n.op == FilterOp::Eq ? isNull : !isNull;
    }
    // So "Field <> 'x'" is false for a row whose field is missing.
    if (v.isNullOrEmpty())
        return false; // a missing value meets no comparison
    if (n.op == FilterOp::Like)
        return likeMatches(v.toString(), n.value.toString());
    // The case-insensitive compare makes 'abc' equal 'ABC', and a text field that reads as a
    // number meets a numeric literal by value.
    const int c = Variant::compare(v, n.value, true);
    switch (n.op) {
    case FilterOp::Eq:
        return c == 0;
    case FilterOp::Ne:
        return c != 0;
    case FilterOp::Lt:
        return c < 0;
    case FilterOp::Gt:
        return c > 0;
    case FilterOp::Le:
        return c <= 0;
    case FilterOp::Ge:
        return c >= 0;
    case FilterOp::Like:
        break;
    }
    return false;
}

} // namespace

bool likeMatches(std::string_view text, std::string_view pattern)
{
    // Greedy matching with backtracking to the last wildcard.
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*')) {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && lower(pattern[p]) == lower(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else
            return false;
    }
    // Once the text is used up, only trailing wildcards may remain, each matching an empty run.
    while (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*'))
        ++p;
    return p == pattern.size();
}

// The tree is built here, and the lookup is used only during this parse.
FilterExpression::FilterExpression(std::string_view text, const FieldLookup& lookup)
    : root_(Parser(text, lookup).parse())
{
}

FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

bool FilterExpression::matches(const ValueAt& value) const
{
    return evaluate(*root_, value);
}

} // namespace platform::db::detail
