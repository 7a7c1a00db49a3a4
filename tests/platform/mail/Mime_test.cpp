#include "platform/mail/SmtpSink.h"
#include "platform/mail/detail/Mime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform::mail::detail;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testmail::unbase64;

namespace {

// True when the text starts and ends on UTF-8 character boundaries.
bool wholeUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

} // namespace

TEST(MimeAddressList, SplitsOnCommasAndSemicolonsOutsideQuotesAndBrackets)
{
    struct Case {
        std::string list;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"", {}},
        {" ; , ;", {}},
        {"a@x.test", {"a@x.test"}},
        {"a@x.test, b@x.test;;  c@x.test ;", {"a@x.test", "b@x.test", "c@x.test"}},
        {"\"Smith, John\" <j@x.test>; k@x.test", {"\"Smith, John\" <j@x.test>", "k@x.test"}},
        {"\"a \\\" ; b\" <q@x.test>,r@x.test", {"\"a \\\" ; b\" <q@x.test>", "r@x.test"}},
        {"أحمد <a@x.test>;سارة <s@x.test>", {"أحمد <a@x.test>", "سارة <s@x.test>"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitAddressList(c.list), c.entries) << c.list;
}

TEST(MimeAddress, ParsesTheUsualFormsAndRefusesTheRest)
{
    struct Case {
        std::string entry;
        bool ok;
        std::string name, address;
    };
    const Case cases[] = {
        {"a@x.test", true, "", "a@x.test"},
        {"<a@x.test>", true, "", "a@x.test"},
        {"Ali <a.b+c@mail.x-y.test>", true, "Ali", "a.b+c@mail.x-y.test"},
        {"\"Smith, \\\"J\\\"\" <j@x.test>", true, "Smith, \"J\"", "j@x.test"},
        {"أحمد علي <ahmad@x.test>", true, "أحمد علي", "ahmad@x.test"},
        {"0", false, "", ""},
        {"a@", false, "", ""},
        {"@x.test", false, "", ""},
        {"a@@x.test", false, "", ""},
        {"a b@x.test", false, "", ""},
        {"a@x..test", false, "", ""},
        {".a@x.test", false, "", ""},
        {"Ali <a@x.test", false, "", ""},
        {"a@x.test>", false, "", ""},
        {"a@x.test\r\nBcc: e@x.test", false, "", ""},
        {"Name\n <a@x.test>", false, "", ""},
        {"a@x.test\x01", false, "", ""},
        {"أ@x.test", false, "", ""},
        {"a@x_y.test", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto a = parseAddress(c.entry, error);
        ASSERT_EQ(a.has_value(), c.ok) << c.entry;
        if (a) {
            EXPECT_EQ(a->displayName, c.name) << c.entry;
            EXPECT_EQ(a->address, c.address) << c.entry;
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(MimeAddress, FormatsDisplayNamesSafely)
{
    EXPECT_EQ(formatAddress({"", "a@x.test"}), "a@x.test");
    EXPECT_EQ(formatAddress({"Ali Omar", "a@x.test"}), "Ali Omar <a@x.test>");
    EXPECT_EQ(formatAddress({"Smith, \"J\"", "a@x.test"}), "\"Smith, \\\"J\\\"\" <a@x.test>");
    EXPECT_EQ(formatAddress({"أحمد", "a@x.test"}), "=?UTF-8?B?2KPYrdmF2K8=?= <a@x.test>");
}

TEST(MimeHeader, EncodesNonAsciiAndLongValuesInWordsThatFitAndKeepCharactersWhole)
{
    EXPECT_EQ(encodedHeader("Subject", "Plain notice"), "Subject: Plain notice");
    EXPECT_EQ(encodedHeader("Subject", "a\r\nBcc: x\ty"), "Subject: a Bcc: x y");
    EXPECT_EQ(encodedHeader("Subject", ""), "Subject: ");

    // 2-byte Arabic letters and a 4-byte emoji at every offset against the word limit.
    for (int lead = 0; lead < 4; ++lead) {
        std::string value = std::string(lead, 'a');
        for (int i = 0; i < 40; ++i)
            value += i % 7 == 0 ? "📄" : "ع";
        std::string header = encodedHeader("Subject", value);
        std::string decoded;
        size_t start = 0;
        while (start < header.size()) {
            size_t eol = header.find("\r\n", start);
            std::string line = header.substr(start, eol - start);
            EXPECT_LE(line.size(), 78u) << line;
            auto word = line.find("=?UTF-8?B?");
            ASSERT_NE(word, std::string::npos) << line;
            std::string text = unbase64(line.substr(word + 10, line.size() - word - 12));
            EXPECT_TRUE(wholeUtf8(text)) << "a word splits a character: " << line;
            decoded += text;
            start = eol == std::string::npos ? header.size() : eol + 2;
        }
        EXPECT_EQ(decoded, value);
    }
}

TEST(MimeBody, QuotedPrintableKeepsLinesShortAndEncodesWhatMust)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"x = y", "x =3D y"},
        {"end  \nnext\t", "end =20\r\nnext=09"},
        {"ع", "=D8=B9"},
        {".\n..", ".\r\n.."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedPrintable(c.in), c.out) << c.in;

    std::string qp = quotedPrintable(std::string(200, 'x') + "\n" + std::string(100, '='));
    size_t start = 0;
    while (start < qp.size()) {
        size_t eol = qp.find("\r\n", start);
        std::string line = qp.substr(start, eol - start);
        EXPECT_LE(line.size(), 76u);
        // A soft break never splits an "=XX" escape.
        auto eq = line.rfind('=');
        if (eq != std::string::npos) {
            EXPECT_TRUE(eq == line.size() - 1 || eq + 3 <= line.size()) << line;
        }
        start = eol == std::string::npos ? qp.size() : eol + 2;
    }
}

TEST(MimeBody, Base64LinesAndDates)
{
    EXPECT_EQ(base64Lines(""), "");
    EXPECT_EQ(base64Lines("Man"), "TWFu\r\n");
    EXPECT_EQ(base64Lines("Ma"), "TWE=\r\n");
    EXPECT_EQ(base64Lines("M"), "TQ==\r\n");
    std::string lines = base64Lines(std::string(100, '\xff'));
    EXPECT_EQ(lines.find("\r\n"), 76u);

    EXPECT_EQ(rfc5322Date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(rfc5322Date(1797063235), "Sat, 12 Dec 2026 08:13:55 +0000");
}

TEST(MimeHeader, MessageIdsAreFreshAndAttachmentNamesSafe)
{
    EXPECT_NE(newMessageId("x.test"), newMessageId("x.test"));
    EXPECT_THAT(newMessageId("bad domain\r\n"), ::testing::EndsWith("@localhost>"));
    EXPECT_EQ(attachmentDisposition("report.pdf"), "attachment; filename=\"report.pdf\"");
    EXPECT_EQ(attachmentDisposition("a\"b\r\n.pdf"), "attachment; filename=\"a\\\"b .pdf\"");
    EXPECT_EQ(attachmentDisposition("ع.pdf"), "attachment; filename*=UTF-8''%D8%B9.pdf");
}
