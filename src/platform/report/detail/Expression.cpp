#include "platform/report/detail/Expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::report::detail {

namespace {

bool identStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool identChar(char c)
{
    return identStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    NodePtr parse()
    {
        NodePtr n = orExpr();
        skip();
        if (pos_ != s_.size())
            fail("unexpected \"" + std::string(s_.substr(pos_, 10)) + "\"");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& what)
    {
        throw ExpressionError("expression \"" + std::string(s_) + "\": " + what);
    }
    void skip()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    bool eat(std::string_view tok)
    {
        skip();
        if (s_.substr(pos_, tok.size()) != tok)
            return false;
        pos_ += tok.size();
        return true;
    }
    // A keyword operator (and/or/not), not the start of a longer name.
    bool eatWord(std::string_view word)
    {
        skip();
        if (s_.size() - pos_ < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != word[i])
                return false;
        if (pos_ + word.size() < s_.size() && identChar(s_[pos_ + word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }

    static NodePtr binary(std::string op, NodePtr l, NodePtr r)
    {
        auto n = std::make_unique<Node>();
        n->op = Node::Op::Binary;
        n->a = std::move(op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (eatWord("or"))
            l = binary("or", std::move(l), andExpr());
        return l;
    }
    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (eatWord("and"))
            l = binary("and", std::move(l), notExpr());
        return l;
    }
    NodePtr notExpr()
    {
        if (eatWord("not")) {
            Nesting guard(*this);
            auto n = std::make_unique<Node>();
            n->op = Node::Op::Unary;
            n->a = "not";
            n->args.push_back(notExpr());
            return n;
        }
        return comparison();
    }
    NodePtr comparison()
    {
        NodePtr l = additive();
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"})
            if (eat(op))
                return binary(op, std::move(l), additive());
        return l;
    }
    NodePtr additive()
    {
        NodePtr l = term();
        for (;;) {
            if (eat("+"))
                l = binary("+", std::move(l), term());
            else if (eat("-"))
                l = binary("-", std::move(l), term());
            else
                return l;
        }
    }
    NodePtr term()
    {
        NodePtr l = unary();
        for (;;) {
            if (eat("*"))
                l = binary("*", std::move(l), unary());
            else if (eat("/"))
                l = binary("/", std::move(l), unary());
            else
                return l;
        }
    }
    // Bounds the recursion of nested parentheses, minus signs and nots.
    struct Nesting {
        explicit Nesting(Parser& p) : p(p)
        {
            if (++p.depth_ > 100)
                p.fail("nested too deeply");
        }
        ~Nesting() { --p.depth_; }
        Parser& p;
    };

    NodePtr unary()
    {
        if (eat("-")) {
            Nesting guard(*this);
            auto n = std::make_unique<Node>();
            n->op = Node::Op::Unary;
            n->a = "-";
            n->args.push_back(unary());
            return n;
        }
        return primary();
    }

    std::string quoted(char q)
    {
        ++pos_; // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= s_.size())
                fail("unterminated text");
            char c = s_[pos_++];
            if (c == q) {
                if (pos_ < s_.size() && s_[pos_] == q) {
                    out += q;
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }
    std::string identifier()
    {
        std::size_t start = pos_;
        while (pos_ < s_.size() && identChar(s_[pos_]))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    NodePtr primary()
    {
        skip();
        if (pos_ >= s_.size())
            fail("an operand is missing");
        char c = s_[pos_];
        auto n = std::make_unique<Node>();
        if (c == '(') {
            ++pos_;
            Nesting guard(*this);
            NodePtr inner = orExpr();
            if (!eat(")"))
                fail("\")\" expected");
            return inner;
        }
        if (c == '\'') {
            n->literal = Value::ofText(quoted('\''));
            return n;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            double d = 0;
            auto r = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), d);
            if (r.ec != std::errc())
                fail("bad number");
            pos_ = r.ptr - s_.data();
            n->literal = Value::ofNumber(d);
            return n;
        }
        std::string first;
        if (c == '"')
            first = quoted('"');
        else if (identStart(c))
            first = identifier();
        else
            fail("unexpected \"" + std::string(1, c) + "\"");
        if (c != '"' && pos_ < s_.size() && s_[pos_] == '#') {
            ++pos_;
            std::string special = upper(first);
            if (special == "PAGE")
                n->op = Node::Op::Page;
            else if (special == "TOTALPAGES")
                n->op = Node::Op::TotalPages;
            else if (special == "LINE")
                n->op = Node::Op::Line;
            else
                fail("unknown name " + first + "#");
            return n;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            n->op = Node::Op::Field;
            n->a = first;
            if (pos_ < s_.size() && s_[pos_] == '"')
                n->b = quoted('"');
            else if (pos_ < s_.size() && identStart(s_[pos_]))
                n->b = identifier();
            else
                fail("a field name must follow \"" + first + ".\"");
            return n;
        }
        if (c == '"')
            fail("\"" + first + "\" is neither a text ('...') nor a field (dataset.\"Field\")");
        if (eat("(")) {
            n->op = Node::Op::Call;
            n->a = upper(first);
            // Names other than the engine's own are the host's functions, checked when the
            // report is prepared.
            const bool own = n->a == "IIF" || isAggregateFunction(n->a);
            Nesting guard(*this);
            if (!eat(")")) {
                do
                    n->args.push_back(orExpr());
                while (eat(","));
                if (!eat(")"))
                    fail("\")\" expected after the arguments of " + first);
            }
            if (!own)
                return n;
            if (n->a == "IIF" && n->args.size() != 3)
                fail("IIF takes three arguments");
            if (n->a == "COUNT" && n->args.size() > 1)
                fail("COUNT takes at most a band name");
            if (n->a != "IIF" && n->a != "COUNT" && (n->args.empty() || n->args.size() > 2))
                fail(first + " takes an expression and an optional band name");
            return n;
        }
        n->op = Node::Op::Name;
        n->a = first;
        return n;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// A text value that reads as a number counts as one in arithmetic and comparisons.
bool numeric(const Value& v)
{
    return v.kind == Value::Kind::Number;
}

} // namespace

bool isAggregateFunction(std::string_view upperName)
{
    return upperName == "SUM" || upperName == "AVG" || upperName == "MIN" || upperName == "MAX" ||
           upperName == "COUNT";
}

NodePtr parseExpression(std::string_view text)
{
    return Parser(text).parse();
}

std::vector<TextPart> parseText(std::string_view text)
{
    std::vector<TextPart> parts;
    std::string literal;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            literal += text[i++];
            continue;
        }
        // Find the matching bracket, skipping quoted texts and nested brackets.
        std::size_t j = i + 1;
        int depth = 1;
        char quote = 0;
        for (; j < text.size() && depth > 0; ++j) {
            char c = text[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            }
        }
        if (depth > 0) { // no closing bracket: plain text
            literal.append(text.substr(i));
            break;
        }
        if (!literal.empty())
            parts.push_back({std::move(literal), nullptr});
        literal.clear();
        parts.push_back({{}, parseExpression(text.substr(i + 1, j - i - 2))});
        i = j;
    }
    if (!literal.empty() || parts.empty())
        parts.push_back({std::move(literal), nullptr});
    return parts;
}

bool hasExpressions(const std::vector<TextPart>& parts)
{
    for (const auto& p : parts)
        if (p.expr)
            return true;
    return false;
}

bool isTrue(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Number:
        return v.number != 0;
    case Value::Kind::Text: {
        std::string u = upper(v.text);
        return !u.empty() && u != "FALSE" && u != "0";
    }
    default:
        return false;
    }
}

Value evaluate(const Node& n, EvalContext& cx)
{
    switch (n.op) {
    case Node::Op::Literal:
        return n.literal;
    case Node::Op::Field:
        return cx.field(n.a, n.b);
    case Node::Op::Name:
        return cx.name(n.a);
    case Node::Op::Page:
        return cx.page();
    case Node::Op::TotalPages:
        return cx.totalPages();
    case Node::Op::Line:
        return cx.line();
    case Node::Op::Aggregate:
        return cx.aggregate(n.aggregate);
    case Node::Op::Call:
        if (n.a == "IIF")
            return evaluate(*n.args[isTrue(evaluate(*n.args[0], cx)) ? 1 : 2], cx);
        if (isAggregateFunction(n.a))
            throw ExpressionError(n.a + " is only allowed in the footer or summary of data");
        {
            std::vector<Value> args;
            args.reserve(n.args.size());
            for (const auto& a : n.args)
                args.push_back(evaluate(*a, cx));
            return cx.call(n.a, args);
        }
    case Node::Op::Unary: {
        Value v = evaluate(*n.args[0], cx);
        if (n.a == "not")
            return Value::ofNumber(isTrue(v) ? 0 : 1);
        return Value::ofNumber(-v.toNumber());
    }
    case Node::Op::Binary:
        break;
    }
    const std::string& op = n.a;
    if (op == "and") {
        if (!isTrue(evaluate(*n.args[0], cx)))
            return Value::ofNumber(0);
        return Value::ofNumber(isTrue(evaluate(*n.args[1], cx)) ? 1 : 0);
    }
    if (op == "or") {
        if (isTrue(evaluate(*n.args[0], cx)))
            return Value::ofNumber(1);
        return Value::ofNumber(isTrue(evaluate(*n.args[1], cx)) ? 1 : 0);
    }
    Value l = evaluate(*n.args[0], cx);
    Value r = evaluate(*n.args[1], cx);
    if (op == "+") {
        if (numeric(l) && numeric(r))
            return Value::ofNumber(l.number + r.number);
        return Value::ofText(l.toText() + r.toText());
    }
    if (op == "-")
        return Value::ofNumber(l.toNumber() - r.toNumber());
    if (op == "*")
        return Value::ofNumber(l.toNumber() * r.toNumber());
    if (op == "/") {
        double d = r.toNumber();
        if (d == 0)
            throw ExpressionError("division by zero");
        return Value::ofNumber(l.toNumber() / d);
    }
    int cmp;
    if (numeric(l) || numeric(r)) {
        double a = l.toNumber(), b = r.toNumber();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        int c = l.toText().compare(r.toText());
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    bool result = op == "="    ? cmp == 0
                  : op == "<>" ? cmp != 0
                  : op == "<"  ? cmp < 0
                  : op == ">"  ? cmp > 0
                  : op == "<=" ? cmp <= 0
                               : cmp >= 0;
    return Value::ofNumber(result ? 1 : 0);
}

} // namespace platform::report::detail
