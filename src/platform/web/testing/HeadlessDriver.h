#pragma once
// A browser without a screen for C++ tests. It keeps the control tree the server sends by
// applying the same operations the renderer applies, sends input the way the renderer does
// (edits travel in `changed`, listened events right away), and reads what the page would
// show. By default it calls the application's dispatch entry points directly (no sockets);
// overHttp() drives a running HttpServer instead.
//
// Paths name controls as "Form.control" or "Form.frame.control" (names, case-insensitive).
#include "platform/web/Application.h"

#include <boost/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web::testing {

struct DriverDialog {
    std::string id, kind, title, text, value;
    std::vector<std::pair<int, std::string>> buttons; // result, caption
    int defaultResult = 0;
};

struct DriverDownload {
    std::string url, name;
};

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HeadlessDriver {
public:
    explicit HeadlessDriver(Application& app, std::string clientAddress = "127.0.0.1");
    // Drives a server listening on host:port over real HTTP (cookies, status codes).
    static std::unique_ptr<HeadlessDriver> overHttp(std::string host, std::uint16_t port);
    ~HeadlessDriver();

    // POST /api/start (with the current cookie, so an open session ends); throws on failure.
    void open();
    // After a `reload` op or a 410: start the next session like the page does.
    void reopen() { open(); }

    // The last request's status (200, 403, 410, ...) and body.
    int lastStatus() const { return lastStatus_; }
    const std::string& lastBody() const { return lastBody_; }
    bool reloadRequested() const { return reload_; }
    const std::string& reloadReason() const { return reloadReason_; }
    const std::string& sessionId() const { return sid_; }
    void setSessionId(std::string sid) { sid_ = std::move(sid); }
    const std::string& token() const { return token_; }
    void setToken(std::string t) { token_ = std::move(t); }
    const std::string& lang() const { return lang_; }
    bool rtl() const { return rtl_; }
    const std::string& title() const { return title_; }

    // Reading what the page shows.
    bool exists(std::string_view path) const;
    std::string idOf(std::string_view path) const; // DriverError when missing
    const boost::json::object& props(std::string_view path) const;
    std::string kind(std::string_view path) const;
    // The caption of labels, buttons, check boxes, forms; the value of edits, dates and
    // times; the text of combos; the chosen item of a radio group.
    std::string text(std::string_view path) const;
    std::string caption(std::string_view path) const;
    // Shown: its form is shown and it and every container above it are visible.
    bool visible(std::string_view path) const;
    bool enabled(std::string_view path) const;
    bool checked(std::string_view path) const;
    int itemIndex(std::string_view path) const;
    std::vector<std::string> items(std::string_view path) const;
    // Forms shown, bottom to top (names).
    std::vector<std::string> shownForms() const;
    std::string topForm() const;
    bool modal(std::string_view form) const;
    std::string focused() const { return focus_; }
    std::string statusText(std::string_view path, int panel) const;

    // Input.
    void type(std::string_view path, std::string_view text);
    void setChecked(std::string_view path, bool checked);
    void select(std::string_view path, int index); // combo or radio
    void selectText(std::string_view path, std::string_view item);
    void setDate(std::string_view path, std::string_view yyyy_mm_dd);
    void click(std::string_view path);
    void dblClick(std::string_view path);
    // "Enter", "Escape", "Up", "Down", sent as the page sends them (see the protocol).
    void key(std::string_view path, std::string_view key, bool shift = false, bool ctrl = false,
             bool alt = false);
    void closeBox(std::string_view form); // the form's close box
    void tab(std::string_view path, int index);
    void menu(std::string_view menuPath, std::string_view itemName);

    // Grids.
    int gridTotal(std::string_view path) const;
    int gridRowIndex(std::string_view path) const;
    // Rows as shown, fetched through /api/rows like the page does when scrolling.
    std::vector<std::vector<std::string>> gridRows(std::string_view path, int start, int count);
    void selectRow(std::string_view path, int row);
    void selectRows(std::string_view path, int row, std::vector<int> selected);
    void dblClickRow(std::string_view path, int row);
    void checkRow(std::string_view path, int row, bool value);
    void sort(std::string_view path, std::string_view field);

    // Trees: nodes by their text.
    std::vector<std::string> treeTexts(std::string_view path) const;
    std::string selectedNode(std::string_view path) const;
    void selectNode(std::string_view path, std::string_view text);
    void dblClickNode(std::string_view path, std::string_view text);
    void expandNode(std::string_view path, std::string_view text, bool expanded = true);

    // Dialogs (the top one is the last).
    bool hasDialog() const { return !dialogs_.empty(); }
    const DriverDialog& dialog() const;
    std::size_t dialogCount() const { return dialogs_.size(); }
    void answer(int result, std::string value = {});

    // Timers.
    bool timerRunning(std::string_view path) const;
    int timerInterval(std::string_view path) const;
    void tick(std::string_view path);

    // Uploads: the files go as one multipart request (real HTTP) or parts (direct).
    void upload(std::string_view path, std::vector<UploadPart> files);

    // Downloads the page was told to fetch, and fetching a URL with this session's cookie.
    const std::vector<DriverDownload>& downloads() const { return downloads_; }
    Reply fetch(std::string_view url);

    // Values the next event carries in `changed` (a page may put anything there).
    boost::json::object& pendingChanges() { return changed_; }
    // A raw event (for protocol tests).
    void send(std::string_view id, std::string_view type, boost::json::object args = {});
    const boost::json::array& lastOps() const { return lastOps_; }
    std::int64_t seq() const { return seq_; }
    void setSeq(std::int64_t s) { seq_ = s; }

private:
    struct Node {
        std::string id, parent, kind;
        boost::json::object props;
        std::vector<std::string> children;
    };
    class Transport;
    class DirectTransport;
    class HttpTransport;

    explicit HeadlessDriver(std::unique_ptr<Transport> t);
    void apply(const boost::json::array& ops);
    void removeNode(const std::string& id);
    void followCounts();
    const Node& node(std::string_view path) const;
    Node& nodeMut(std::string_view path);
    const Node* findIn(const Node& from, std::string_view name) const;
    bool listens(const Node& n, std::string_view type) const;
    bool formWantsKeys(const Node& n) const;
    const Node& formOf(const Node& n) const;
    void sendRaw(const std::string& id, std::string_view type, boost::json::object args);
    void handleReply(const Reply& r, bool isEvent);
    void changeValue(Node& n, const char* prop, boost::json::value shown, boost::json::value sent,
                     std::string_view eventType, boost::json::object eventArgs);
    int treeHandle(const Node& n, std::string_view text) const;

    std::unique_ptr<Transport> transport_;
    std::string client_;
    std::string sid_, token_, lang_, title_;
    bool rtl_ = false, reload_ = false;
    std::string reloadReason_;
    int lastStatus_ = 0;
    std::string lastBody_;
    std::int64_t seq_ = 0;
    std::map<std::string, Node, std::less<>> nodes_;
    std::vector<std::string> forms_; // shown forms, bottom to top
    std::map<std::string, bool> modal_;
    std::vector<DriverDialog> dialogs_;
    std::map<std::string, std::pair<int, bool>, std::less<>> timers_;
    std::vector<DriverDownload> downloads_;
    boost::json::object changed_;
    boost::json::array lastOps_;
    std::string focus_;
};

} // namespace platform::web::testing
