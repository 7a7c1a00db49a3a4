#pragma once
// Expressions of templates: the parts of a text between square brackets, group conditions,
// chart categories and values, and variable values.
//
//   literals     'text' ('' inside is one quote), 12, 3.5
//   fields       db."Field Name", db.Field
//   names        a report variable; Page#, TotalPages#, Line# (row number in its band)
//   operators    + (numbers add, anything else joins as text) - * /, = <> < > <= >=,
//                and, or, not, parentheses
//   functions    IIF(condition, then, else); SUM(expr[, band]), AVG, MIN, MAX, COUNT([band]);
//                any other name(args...) is a function the host gave the report
#include "platform/report/Value.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::report::detail {

class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Node {
    enum class Op { Literal, Field, Name, Page, TotalPages, Line, Unary, Binary, Call, Aggregate };
    Op op = Op::Literal;
    Value literal;
    std::string a,
        b; // Field: dataset, field; Name/Call: name (Call upper-case); Unary/Binary: operator
    std::vector<std::unique_ptr<Node>> args;
    int aggregate = -1; // Aggregate: index of its accumulator
};
using NodePtr = std::unique_ptr<Node>;

NodePtr parseExpression(std::string_view text);

// A text with bracketed expressions, cut into literal parts and expressions.
struct TextPart {
    std::string literal;
    NodePtr expr; // null for a literal part
};
std::vector<TextPart> parseText(std::string_view text);
bool hasExpressions(const std::vector<TextPart>& parts);

// What evaluation needs from the report being prepared.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value field(const std::string& dataset, const std::string& field) = 0;
    virtual Value name(const std::string& name) = 0;
    virtual Value page() = 0;
    virtual Value totalPages() = 0;
    virtual Value line() = 0;
    virtual Value aggregate(int index) = 0;
    // A host function by its upper-case name, with its evaluated arguments.
    virtual Value call(const std::string& name, const std::vector<Value>& args) = 0;
};

bool isAggregateFunction(std::string_view upperName); // SUM AVG MIN MAX COUNT

Value evaluate(const Node& node, EvalContext& context);
bool isTrue(const Value& v);

// Visits every node of a tree, parents first.
template <class F> void forEachNode(Node& n, F&& f)
{
    f(n);
    for (auto& a : n.args)
        forEachNode(*a, f);
}

} // namespace platform::report::detail
