#pragma once
// Row filters in the text form screens build: "(Name Like 'A%') and (Price >= 10)".
// Comparisons of field against literal ("=", "<>", "<", ">", "<=", ">=", "Like"), joined by
// And/Or with parentheses. Text compares without regard to case; "%" and "*" in a Like
// pattern stand for any run of characters; "Field = Null" tests for a missing value.
#include "platform/db/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db::detail {

class FilterExpression {
public:
    // Resolves a field name to its index, or -1 when there is no such field.
    using FieldLookup = std::function<int(std::string_view)>;
    using ValueAt = std::function<Variant(int field)>;

    // Throws UsageError naming what is wrong when the text is not a valid filter.
    FilterExpression(std::string_view text, const FieldLookup& lookup);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool matches(const ValueAt& value) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

// Like-pattern matching ("%" and "*" any run, ASCII case ignored).
bool likeMatches(std::string_view text, std::string_view pattern);

} // namespace platform::db::detail
