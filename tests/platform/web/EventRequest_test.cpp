#include "platform/web/detail/EventRequest.h"

#include <gtest/gtest.h>

using platform::web::detail::decodeEventRequest;

TEST(EventRequest, RefusesBodiesThatAreNotObjects)
{
    for (const char* body : {"", "[]", "42", "\"x\"", "null", "{", "{\"seq\":1", "{} {}", "\xff"})
        EXPECT_FALSE(decodeEventRequest(body)) << body;
}

TEST(EventRequest, ReadsFieldsAndTreatsWrongTypesAsAbsent)
{
    auto e = decodeEventRequest(
        R"({"token":"T","seq":7,"id":"c4","type":"click","args":{"row":2},"changed":{"c5":"x"}})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->token, "T");
    EXPECT_EQ(e->seq, 7);
    EXPECT_EQ(e->id, "c4");
    EXPECT_EQ(e->type, "click");
    EXPECT_EQ(e->args.at("row").as_int64(), 2);
    EXPECT_EQ(e->changed.at("c5").as_string(), "x");

    e = decodeEventRequest(
        R"({"token":5,"seq":"3","id":[],"type":null,"args":[1],"changed":"c5"})");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->token);
    EXPECT_EQ(e->seq, 0);
    EXPECT_TRUE(e->id.empty());
    EXPECT_TRUE(e->type.empty());
    EXPECT_TRUE(e->args.empty());
    EXPECT_TRUE(e->changed.empty());

    EXPECT_EQ(decodeEventRequest(R"({"seq":2.5})")->seq, 0);
    EXPECT_EQ(decodeEventRequest(R"({"seq":18446744073709551615})")->seq, 0);
}
