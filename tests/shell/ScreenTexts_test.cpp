// Every screen of tests/support/ScreenOpeners.h opened headless in an English and an Arabic
// session: each caption, hint, title, tab, radio item, column title and box text it sends
// must be in the session's language. English texts hold no Arabic letter; Arabic texts are
// not made of Latin words only, apart from names that stay as they are. Data (edit values,
// combo items, tree items, grid rows) is not checked. Screens not yet translated are listed
// in kPending: they must still fail, so that fixing one removes it from the list.
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Session.h"
#include "schema/SchemaInstaller.h"
#include "shell/TUniMainModule.h"
#include "support/DbFixture.h"
#include "support/ScreenOpeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace web = platform::web;
namespace json = boost::json;

namespace {

// Words that stay Latin in an Arabic session: product and engine names, protocols, units,
// formats, and the first administrator's name.
const std::set<std::string> kLatinAllowed = {
    "quarrimel", "sqlite", "postgresql", "ldap", "smtp", "ssl",  "tls", "pdf",
    "http",      "https",  "url",        "id",   "ok",   "ctrl", "shift", "alt",
    "yyyy",      "mm",     "dd",         "hh",   "kb",   "mb",   "gb",    "admin",
};

// Screens (form, language) that do not pass yet; the goal is an empty list.
const std::set<std::pair<std::string, std::string>> kPending = {};

bool hasArabic(const std::string& s)
{
    // U+0600..U+06FF and the presentation forms arrive as UTF-8 lead bytes D8..DB, EF B8..BB.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xD8 && c <= 0xDB)
            return true;
        if (c == 0xEF && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if ((d >= 0xAD && d <= 0xB7) || (d >= 0xB9 && d <= 0xBB))
                return true;
        }
    }
    return false;
}

// The Latin words of two letters or more outside the allow list (e-mail addresses and URLs
// are data).
std::vector<std::string> foreignLatinWords(const std::string& s)
{
    std::vector<std::string> words;
    std::string word;
    bool skip = false; // inside an address
    auto flush = [&] {
        std::string lower = word;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (word.size() >= 2 && !skip && !kLatinAllowed.count(lower))
            words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (c == '@' || (c == ':' && s.compare(i, 3, "://") == 0))
            skip = true;
        if (c == ' ' || c == '\n' || c == '\t')
            skip = false;
        flush();
    }
    flush();
    return words;
}

struct Node {
    std::string name, kind, parent;
    json::object props;
};

class ScreenTexts {
public:
    explicit ScreenTexts(std::string lang) : lang_(std::move(lang)) {}

    // Applies the operations of one answer.
    void apply(const json::array& ops)
    {
        for (const json::value& v : ops) {
            const json::object& op = v.as_object();
            const std::string kind = str(op, "op");
            if (kind == "create") {
                Node& n = nodes_[str(op, "id")];
                n.kind = str(op, "kind");
                n.parent = op.contains("parent") && op.at("parent").is_string()
                               ? std::string(op.at("parent").as_string())
                               : std::string();
                n.props = op.contains("props") ? op.at("props").as_object() : json::object{};
                n.name = str(n.props, "name");
            } else if (kind == "set") {
                auto it = nodes_.find(str(op, "id"));
                if (it != nodes_.end() && op.contains("props"))
                    for (const auto& [k, val] : op.at("props").as_object())
                        it->second.props[k] = val;
            } else if (kind == "destroy") {
                nodes_.erase(str(op, "id"));
            } else if (kind == "dialog") {
                const std::string where = "box " + str(op, "kind");
                check(where, "title", str(op, "title"));
                check(where, "text", str(op, "text"));
                if (op.contains("buttons"))
                    for (const json::value& b : op.at("buttons").as_array())
                        check(where, "button", str(b.as_object(), "caption"));
            }
        }
    }

    // Checks the texts of every control of the forms created so far.
    void checkControls()
    {
        for (const auto& [id, n] : nodes_) {
            const std::string where = path(id);
            const json::object& p = n.props;
            if (n.kind != "edit" && n.kind != "date" && n.kind != "time")
                check(where, "caption", str(p, "caption"));
            check(where, "hint", str(p, "hint"));
            check(where, "placeholder", str(p, "placeholder"));
            // Radio items are captions; a combo's items are values or data (stored tokens,
            // names from tables).
            if (n.kind == "radio" && p.contains("items"))
                for (const json::value& item : p.at("items").as_array())
                    if (item.is_string())
                        check(where, "item", std::string(item.as_string()));
            if (n.kind == "grid" && p.contains("columns"))
                for (const json::value& c : p.at("columns").as_array()) {
                    const json::object& col = c.as_object();
                    if (!(col.contains("visible") && col.at("visible") == false))
                        check(where, "column title", str(col, "title"));
                }
            if (n.kind == "status" && p.contains("panels"))
                for (const json::value& panel : p.at("panels").as_array())
                    check(where, "status text", str(panel.as_object(), "text"));
            if (n.kind == "menu" && p.contains("items"))
                checkMenu(where, p.at("items").as_array());
            if (n.kind == "upload" && p.contains("texts"))
                for (const auto& [k, val] : p.at("texts").as_object())
                    if (val.is_string())
                        check(where, "upload text", std::string(val.as_string()));
        }
    }

    const std::vector<std::string>& findings() const { return findings_; }

private:
    static std::string str(const json::object& o, const char* key)
    {
        const auto it = o.find(key);
        return it != o.end() && it->value().is_string() ? std::string(it->value().as_string())
                                                        : std::string();
    }

    std::string path(const std::string& id) const
    {
        std::string out;
        for (std::string at = id; !at.empty();) {
            const auto it = nodes_.find(at);
            if (it == nodes_.end())
                break;
            const std::string name = it->second.name.empty() ? it->second.kind : it->second.name;
            out = out.empty() ? name : name + "." + out;
            at = it->second.parent;
        }
        return out;
    }

    void checkMenu(const std::string& where, const json::array& items)
    {
        for (const json::value& v : items) {
            const json::object& item = v.as_object();
            const std::string caption = str(item, "caption");
            if (caption != "-")
                check(where, "menu item", caption);
            if (item.contains("items"))
                checkMenu(where, item.at("items").as_array());
        }
    }

    void check(const std::string& where, const char* what, const std::string& text)
    {
        if (text.empty())
            return;
        if (lang_ == "en" ? hasArabic(text)
                          : !hasArabic(text) && !foreignLatinWords(text).empty())
            findings_.push_back(where + ": " + what + " \"" + text + "\"");
    }

    std::string lang_;
    std::map<std::string, Node> nodes_;
    std::vector<std::string> findings_;
};

class ScreenTextsTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc = std::make_unique<Tx11AdoConnection>(database().params());
        dbc->Open();
        schema::SchemaInstaller::create(*dbc);
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(2, 0, 'Clerk', 63)");
    }
    void TearDown() override
    {
        dbc.reset();
        DbTest::TearDown();
    }

    // The findings of one screen opened in a fresh session of that language.
    std::vector<std::string> open(const screentest::ScreenOpener& screen, const std::string& lang)
    {
        sessiontest::SessionHarness h;
        h.connect(database().params());
        const bool arabic = lang == "ar";
        h.run([&] {
            TUniMainModule& m = UniMainModule();
            m.LoginUserInfo.User_id = 2;
            m.LoginUserInfo.User_name = "Clerk";
            m.LangRTL = arabic;
            web::Session::current().setArabic(arabic);
        });
        ScreenTexts texts(lang);
        h.run([&] { screen.open(screen.arg); });
        texts.apply(h.driver->lastOps());
        texts.checkControls();
        EXPECT_TRUE(h.driver->exists(screen.form)) << screen.form << " did not open";
        return texts.findings();
    }

    std::unique_ptr<Tx11AdoConnection> dbc;
};

TEST_P(ScreenTextsTest, EveryTextIsInTheSessionsLanguage)
{
    for (const screentest::ScreenOpener& screen : screentest::ScreenOpeners()) {
        for (const std::string lang : {"en", "ar"}) {
            const std::string label = screen.form + ":" + std::to_string(screen.arg) + " " + lang;
            const std::vector<std::string> found = open(screen, lang);
            std::string all;
            for (const std::string& f : found)
                all += "\n  " + f;
            if (kPending.count({screen.form, lang}))
                EXPECT_FALSE(found.empty()) << label << " passes now: remove it from kPending";
            else
                EXPECT_TRUE(found.empty()) << label << ":" << all;
        }
    }
}

} // namespace

QM_DB_TEST_SUITE(ScreenTextsTest);
