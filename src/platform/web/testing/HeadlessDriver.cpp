#include "platform/web/testing/HeadlessDriver.h"

#include "platform/base/Text.h"
#include "platform/web/server/HttpClient.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

namespace platform::web::testing {
namespace json = boost::json;

namespace {

const auto sameName = platform::iequals;

std::string str(const json::object& o, std::string_view key)
{
    auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

std::int64_t num(const json::object& o, std::string_view key, std::int64_t def = 0)
{
    auto* v = o.if_contains(key);
    return v && v->is_int64() ? v->get_int64() : def;
}

bool flag(const json::object& o, std::string_view key, bool def)
{
    auto* v = o.if_contains(key);
    return v && v->is_bool() ? v->get_bool() : def;
}

std::int64_t idNumber(const std::string& id)
{
    return id.size() > 1 ? std::atoll(id.c_str() + 1) : 0;
}

} // namespace

// --- transports -----------------------------------------------------------------------------

class HeadlessDriver::Transport {
public:
    virtual ~Transport() = default;
    virtual Reply post(std::string_view path, const Request& r) = 0;
    virtual Reply upload(const Request& r, const std::string& id, const std::string& token,
                         std::vector<UploadPart> parts) = 0;
    virtual Reply get(std::string_view url, const Request& r) = 0;
};

class HeadlessDriver::DirectTransport : public Transport {
public:
    explicit DirectTransport(Application& app) : app_(app) {}
    Reply post(std::string_view path, const Request& r) override
    {
        if (path == "/api/start")
            return app_.start(r);
        if (path == "/api/event")
            return app_.event(r);
        if (path == "/api/rows")
            return app_.rows(r);
        throw DriverError("unknown path");
    }
    Reply upload(const Request& r, const std::string& id, const std::string& token,
                 std::vector<UploadPart> parts) override
    {
        return app_.upload(r, id, token, std::move(parts));
    }
    Reply get(std::string_view url, const Request& r) override
    {
        if (!url.starts_with("/cache/")) {
            Reply n;
            n.status = 404;
            return n;
        }
        Reply rep = app_.cache(r, url.substr(7));
        if (!rep.file.empty()) {
            std::ifstream in(rep.file, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            rep.body = ss.str();
        }
        rep.headers.emplace_back("Content-Type", rep.contentType);
        rep.headers.emplace_back("X-Content-Type-Options", "nosniff");
        return rep;
    }

private:
    Application& app_;
};

class HeadlessDriver::HttpTransport : public Transport {
public:
    HttpTransport(std::string host, std::uint16_t port) : client_(std::move(host), port) {}

    Reply post(std::string_view path, const Request& r) override
    {
        return convert(client_.request("POST", std::string(path), r.body, "application/json",
                                       cookie(r), true));
    }
    Reply upload(const Request& r, const std::string& id, const std::string& token,
                 std::vector<UploadPart> parts) override
    {
        const std::string boundary = "----qmdriverboundary7MA4YWxkTrZu0gW";
        std::string body;
        for (auto& p : parts) {
            body += "--" + boundary + "\r\n";
            body += "Content-Disposition: form-data; name=\"file\"; filename=\"";
            for (char c : p.fileName)
                body += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
            body += p.data;
            body += "\r\n";
        }
        body += "--" + boundary + "--\r\n";
        return convert(client_.request("POST", "/api/upload/" + id + "?token=" + token, body,
                                       "multipart/form-data; boundary=" + boundary, cookie(r)));
    }
    Reply get(std::string_view url, const Request& r) override
    {
        return convert(client_.request("GET", std::string(url), {}, {}, cookie(r)));
    }

private:
    static std::string cookie(const Request& r)
    {
        return r.sessionId.empty() ? std::string() : "qm_sid=" + r.sessionId;
    }
    static Reply convert(server::HttpResponse h)
    {
        Reply r;
        r.status = h.status;
        r.body = std::move(h.body);
        r.contentType = h.header("Content-Type");
        r.headers = std::move(h.headers);
        for (auto& [k, v] : r.headers)
            if (sameName(k, "Set-Cookie") && v.starts_with("qm_sid=")) {
                auto end = v.find(';');
                r.setSessionId = v.substr(7, end == std::string::npos ? end : end - 7);
            }
        return r;
    }
    server::HttpClient client_;
};

// --- driver ---------------------------------------------------------------------------------

HeadlessDriver::HeadlessDriver(Application& app, std::string clientAddress)
    : transport_(std::make_unique<DirectTransport>(app)), client_(std::move(clientAddress))
{
}

HeadlessDriver::HeadlessDriver(std::unique_ptr<Transport> t) : transport_(std::move(t)) {}

std::unique_ptr<HeadlessDriver> HeadlessDriver::overHttp(std::string host, std::uint16_t port)
{
    return std::unique_ptr<HeadlessDriver>(
        new HeadlessDriver(std::make_unique<HttpTransport>(std::move(host), port)));
}

HeadlessDriver::~HeadlessDriver() = default;

void HeadlessDriver::open()
{
    nodes_.clear();
    forms_.clear();
    modal_.clear();
    dialogs_.clear();
    timers_.clear();
    downloads_.clear();
    changed_.clear();
    focus_.clear();
    reload_ = false;
    reloadReason_.clear();
    seq_ = 0;
    Request r;
    r.sessionId = sid_;
    r.clientAddress = client_;
    r.body = "{}";
    Reply rep = transport_->post("/api/start", r);
    lastStatus_ = rep.status;
    lastBody_ = rep.body;
    if (rep.status != 200)
        throw DriverError("start failed: " + std::to_string(rep.status) + " " + rep.body);
    if (!rep.setSessionId.empty())
        sid_ = rep.setSessionId;
    auto v = json::parse(rep.body).as_object();
    token_ = str(v, "token");
    lang_ = str(v, "lang");
    rtl_ = flag(v, "rtl", false);
    lastOps_ = v.at("ops").as_array();
    apply(lastOps_);
}

void HeadlessDriver::handleReply(const Reply& rep, bool isEvent)
{
    lastStatus_ = rep.status;
    lastBody_ = rep.body;
    if (!rep.setSessionId.empty())
        sid_ = rep.setSessionId;
    lastOps_.clear();
    if (rep.status != 200)
        return;
    auto v = json::parse(rep.body);
    if (auto* ops = v.as_object().if_contains("ops"); ops && ops->is_array()) {
        lastOps_ = ops->as_array();
        apply(lastOps_);
    }
}

void HeadlessDriver::removeNode(const std::string& id)
{
    auto it = nodes_.find(id);
    if (it == nodes_.end())
        return;
    for (auto& c : std::vector<std::string>(it->second.children))
        removeNode(c);
    if (auto p = nodes_.find(it->second.parent); p != nodes_.end())
        std::erase(p->second.children, id);
    std::erase(forms_, id);
    timers_.erase(id);
    changed_.erase(id);
    nodes_.erase(id);
}

void HeadlessDriver::apply(const json::array& ops)
{
    for (auto& opv : ops) {
        auto& op = opv.as_object();
        const std::string kind = str(op, "op");
        const std::string id = str(op, "id");
        if (kind == "create") {
            Node n;
            n.id = id;
            n.parent = str(op, "parent");
            n.kind = str(op, "kind");
            n.props = op.at("props").as_object();
            if (!n.parent.empty())
                if (auto p = nodes_.find(n.parent); p != nodes_.end())
                    p->second.children.push_back(id);
            nodes_[id] = std::move(n);
        } else if (kind == "set") {
            auto it = nodes_.find(id);
            if (it == nodes_.end())
                continue;
            for (auto& kv : op.at("props").as_object()) {
                if (kv.value().is_null())
                    it->second.props.erase(kv.key());
                else
                    it->second.props[kv.key()] = kv.value();
            }
        } else if (kind == "destroy") {
            removeNode(id);
        } else if (kind == "show") {
            std::erase(forms_, id);
            forms_.push_back(id);
            modal_[id] = flag(op, "modal", false);
        } else if (kind == "close") {
            std::erase(forms_, id);
        } else if (kind == "front") {
            if (std::find(forms_.begin(), forms_.end(), id) != forms_.end()) {
                std::erase(forms_, id);
                forms_.push_back(id);
            }
        } else if (kind == "dialog") {
            DriverDialog d;
            d.id = id;
            d.kind = str(op, "kind");
            d.title = str(op, "title");
            d.text = str(op, "text");
            d.value = str(op, "value");
            d.defaultResult = static_cast<int>(num(op, "default"));
            for (auto& b : op.at("buttons").as_array())
                d.buttons.emplace_back(static_cast<int>(num(b.as_object(), "result")),
                                       str(b.as_object(), "caption"));
            dialogs_.push_back(std::move(d));
        } else if (kind == "timer") {
            timers_[id] = {static_cast<int>(num(op, "interval")), flag(op, "enabled", false)};
        } else if (kind == "focus") {
            focus_ = id;
        } else if (kind == "download") {
            downloads_.push_back({str(op, "url"), str(op, "name")});
        } else if (kind == "reload") {
            reload_ = true;
            reloadReason_ = str(op, "reason");
        } else if (kind == "page") {
            lang_ = str(op, "lang");
            rtl_ = flag(op, "rtl", false);
            title_ = str(op, "title");
        }
    }
}

const HeadlessDriver::Node* HeadlessDriver::findIn(const Node& from, std::string_view name) const
{
    // Breadth first; a frame is a name scope of its own, so its insides are reached only
    // through its name.
    std::deque<const Node*> queue;
    for (auto& c : from.children)
        queue.push_back(&nodes_.at(c));
    while (!queue.empty()) {
        const Node* n = queue.front();
        queue.pop_front();
        if (sameName(str(n->props, "name"), name))
            return n;
        if (n->kind != "frame")
            for (auto& c : n->children)
                queue.push_back(&nodes_.at(c));
    }
    return nullptr;
}

const HeadlessDriver::Node& HeadlessDriver::node(std::string_view path) const
{
    auto dot = path.find('.');
    auto formName = path.substr(0, dot);
    const Node* form = nullptr;
    for (auto it = forms_.rbegin(); it != forms_.rend() && !form; ++it) {
        const Node& n = nodes_.at(*it);
        if (sameName(str(n.props, "name"), formName))
            form = &n;
    }
    if (!form)
        for (auto& [id, n] : nodes_)
            if (n.parent.empty() && sameName(str(n.props, "name"), formName) &&
                (!form || idNumber(id) > idNumber(form->id)))
                form = &n;
    if (!form)
        throw DriverError("no form '" + std::string(formName) + "'");
    const Node* cur = form;
    while (dot != std::string_view::npos) {
        path = path.substr(dot + 1);
        dot = path.find('.');
        auto seg = path.substr(0, dot);
        cur = findIn(*cur, seg);
        if (!cur)
            throw DriverError("no control '" + std::string(seg) + "' in '" + std::string(path) +
                              "'");
    }
    return *cur;
}

HeadlessDriver::Node& HeadlessDriver::nodeMut(std::string_view path)
{
    return const_cast<Node&>(node(path));
}

bool HeadlessDriver::exists(std::string_view path) const
{
    try {
        node(path);
        return true;
    } catch (const DriverError&) {
        return false;
    }
}

std::string HeadlessDriver::idOf(std::string_view path) const
{
    return node(path).id;
}
const json::object& HeadlessDriver::props(std::string_view path) const
{
    return node(path).props;
}
std::string HeadlessDriver::kind(std::string_view path) const
{
    return node(path).kind;
}

std::string HeadlessDriver::caption(std::string_view path) const
{
    return str(node(path).props, "caption");
}

std::string HeadlessDriver::text(std::string_view path) const
{
    const Node& n = node(path);
    if (n.kind == "edit" || n.kind == "date" || n.kind == "time")
        return str(n.props, "value");
    if (n.kind == "combo")
        return str(n.props, "text");
    if (n.kind == "radio") {
        auto i = num(n.props, "itemIndex", -1);
        auto* items = n.props.if_contains("items");
        if (i >= 0 && items && items->is_array() && i < (std::int64_t)items->as_array().size())
            return std::string(items->as_array()[i].as_string());
        return {};
    }
    return str(n.props, "caption");
}

const HeadlessDriver::Node& HeadlessDriver::formOf(const Node& n) const
{
    const Node* c = &n;
    while (!c->parent.empty())
        c = &nodes_.at(c->parent);
    return *c;
}

bool HeadlessDriver::visible(std::string_view path) const
{
    const Node& n = node(path);
    for (const Node* c = &n;; c = &nodes_.at(c->parent)) {
        if (!flag(c->props, "visible", true))
            return false;
        if (c->parent.empty())
            return std::find(forms_.begin(), forms_.end(), c->id) != forms_.end();
    }
}

bool HeadlessDriver::enabled(std::string_view path) const
{
    const Node& n = node(path);
    for (const Node* c = &n;; c = &nodes_.at(c->parent)) {
        if (!flag(c->props, "enabled", true))
            return false;
        if (c->parent.empty())
            return true;
    }
}

bool HeadlessDriver::checked(std::string_view path) const
{
    return flag(node(path).props, "checked", false);
}

int HeadlessDriver::itemIndex(std::string_view path) const
{
    return static_cast<int>(num(node(path).props, "itemIndex", -1));
}

std::vector<std::string> HeadlessDriver::items(std::string_view path) const
{
    std::vector<std::string> out;
    if (auto* v = node(path).props.if_contains("items"); v && v->is_array())
        for (auto& x : v->as_array())
            out.push_back(x.is_string() ? std::string(x.as_string())
                                        : str(x.as_object(), "caption"));
    return out;
}

std::vector<std::string> HeadlessDriver::shownForms() const
{
    std::vector<std::string> out;
    for (auto& id : forms_)
        out.push_back(str(nodes_.at(id).props, "name"));
    return out;
}

std::string HeadlessDriver::topForm() const
{
    return forms_.empty() ? std::string() : str(nodes_.at(forms_.back()).props, "name");
}

bool HeadlessDriver::modal(std::string_view form) const
{
    auto it = modal_.find(node(form).id);
    return it != modal_.end() && it->second;
}

std::string HeadlessDriver::statusText(std::string_view path, int panel) const
{
    auto* v = node(path).props.if_contains("panels");
    if (!v || !v->is_array() || panel < 0 || panel >= (int)v->as_array().size())
        throw DriverError("no such status panel");
    return str(v->as_array()[panel].as_object(), "text");
}

bool HeadlessDriver::listens(const Node& n, std::string_view type) const
{
    if (auto* v = n.props.if_contains("events"); v && v->is_array())
        for (auto& e : v->as_array())
            if (e.is_string() && e.as_string() == type)
                return true;
    return false;
}

bool HeadlessDriver::formWantsKeys(const Node& n) const
{
    return flag(formOf(n).props, "keys", false);
}

void HeadlessDriver::sendRaw(const std::string& id, std::string_view type, json::object args)
{
    json::object body;
    body["token"] = token_;
    body["seq"] = ++seq_;
    body["id"] = id;
    body["type"] = type;
    body["args"] = std::move(args);
    body["changed"] = std::move(changed_);
    changed_ = json::object();
    Request r;
    r.sessionId = sid_;
    r.clientAddress = client_;
    r.body = json::serialize(body);
    handleReply(transport_->post("/api/event", r), true);
    followCounts();
}

// As the browser does once a grid's first rows are drawn: asks each grid whose total is still
// being counted for the exact one. The answers' ops join the event's.
void HeadlessDriver::followCounts()
{
    if (lastStatus_ != 200)
        return;
    std::vector<std::string> counting;
    for (const auto& [id, n] : nodes_)
        if (n.kind == "grid" && flag(n.props, "counting", false) && listens(n, "count"))
            counting.push_back(id);
    json::array ops = lastOps_;
    for (const auto& id : counting) {
        json::object body;
        body["token"] = token_;
        body["seq"] = ++seq_;
        body["id"] = id;
        body["type"] = "count";
        body["args"] = json::object();
        body["changed"] = json::object();
        Request r;
        r.sessionId = sid_;
        r.clientAddress = client_;
        r.body = json::serialize(body);
        handleReply(transport_->post("/api/event", r), true);
        if (lastStatus_ != 200)
            return;
        for (auto& op : lastOps_)
            ops.push_back(op);
    }
    lastOps_ = std::move(ops);
}

void HeadlessDriver::send(std::string_view id, std::string_view type, json::object args)
{
    sendRaw(std::string(id), type, std::move(args));
}

namespace {
void requireUsable(bool visible, bool enabled, std::string_view path)
{
    if (!visible)
        throw DriverError("not visible: " + std::string(path));
    if (!enabled)
        throw DriverError("not enabled: " + std::string(path));
}
} // namespace

void HeadlessDriver::changeValue(Node& n, const char* prop, json::value shown, json::value sent,
                                 std::string_view eventType, json::object eventArgs)
{
    n.props[prop] = std::move(shown);
    changed_[n.id] = std::move(sent);
    if (!eventType.empty() && listens(n, eventType))
        sendRaw(n.id, eventType, std::move(eventArgs));
}

void HeadlessDriver::type(std::string_view path, std::string_view text)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    if (n.kind != "edit" && n.kind != "date" && n.kind != "time")
        throw DriverError("cannot type into a " + n.kind);
    if (flag(n.props, "readOnly", false))
        throw DriverError("read-only: " + std::string(path));
    std::string t(text);
    // The browser itself enforces maxlength.
    if (auto max = num(n.props, "maxLength", 0); max > 0) {
        std::int64_t chars = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && ++chars > max) {
                t.resize(i);
                break;
            }
    }
    json::object args;
    args["value"] = t;
    changeValue(n, "value", json::value(t), json::value(t), "change", std::move(args));
}

void HeadlessDriver::setDate(std::string_view path, std::string_view d)
{
    type(path, d);
}

void HeadlessDriver::setChecked(std::string_view path, bool c)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    if (flag(n.props, "readOnly", false))
        throw DriverError("read-only: " + std::string(path));
    json::object args;
    args["value"] = c;
    changeValue(n, "checked", json::value(c), json::value(c), "change", std::move(args));
}

void HeadlessDriver::select(std::string_view path, int index)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    auto list = items(path);
    if (index < -1 || index >= static_cast<int>(list.size()))
        throw DriverError("no item " + std::to_string(index));
    if (n.kind == "combo") {
        json::object v;
        v["value"] = index;
        v["text"] = index >= 0 ? list[index] : std::string();
        n.props["text"] = v["text"];
        changeValue(n, "itemIndex", json::value(index), json::value(v), "change", v);
    } else {
        json::object args;
        args["value"] = index;
        changeValue(n, "itemIndex", json::value(index), json::value(index), "change",
                    std::move(args));
    }
}

void HeadlessDriver::selectText(std::string_view path, std::string_view item)
{
    auto list = items(path);
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        throw DriverError("no item '" + std::string(item) + "'");
    select(path, static_cast<int>(it - list.begin()));
}

void HeadlessDriver::click(std::string_view path)
{
    requireUsable(visible(path), enabled(path), path);
    const Node& n = node(path);
    if (listens(n, "click"))
        sendRaw(n.id, "click", {});
}

void HeadlessDriver::dblClick(std::string_view path)
{
    requireUsable(visible(path), enabled(path), path);
    const Node& n = node(path);
    if (listens(n, "dblclick"))
        sendRaw(n.id, "dblclick", {});
}

void HeadlessDriver::key(std::string_view path, std::string_view k, bool shift, bool ctrl, bool alt)
{
    const Node& n = node(path);
    if (listens(n, "key") || formWantsKeys(n)) {
        json::object args;
        args["key"] = k;
        args["shift"] = shift;
        args["ctrl"] = ctrl;
        args["alt"] = alt;
        sendRaw(n.id, "key", std::move(args));
        return;
    }
    // Without key handling on the server, the page presses the default or cancel button.
    const char* role = k == "Enter" ? "default" : k == "Escape" ? "cancel" : nullptr;
    if (!role)
        return;
    std::deque<const Node*> queue{&formOf(n)};
    while (!queue.empty()) {
        const Node* c = queue.front();
        queue.pop_front();
        if (c->kind == "button" && flag(c->props, role, false) && flag(c->props, "visible", true) &&
            flag(c->props, "enabled", true)) {
            if (listens(*c, "click"))
                sendRaw(c->id, "click", {});
            return;
        }
        for (auto& ch : c->children)
            queue.push_back(&nodes_.at(ch));
    }
}

void HeadlessDriver::closeBox(std::string_view form)
{
    const Node& n = node(form);
    if (!flag(n.props, "closable", true))
        throw DriverError("form has no close box");
    sendRaw(n.id, "close", {});
}

void HeadlessDriver::tab(std::string_view path, int index)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    json::object args;
    args["index"] = index;
    changeValue(n, "activePage", json::value(index), json::value(index), "tab", std::move(args));
}

void HeadlessDriver::menu(std::string_view menuPath, std::string_view itemName)
{
    const Node& n = node(menuPath);
    std::string id;
    std::vector<const json::array*> stack;
    if (auto* v = n.props.if_contains("items"); v && v->is_array())
        stack.push_back(&v->as_array());
    while (!stack.empty() && id.empty()) {
        auto* a = stack.back();
        stack.pop_back();
        for (auto& it : *a) {
            auto& o = it.as_object();
            if (str(o, "name") == itemName || str(o, "id") == itemName) {
                if (!flag(o, "enabled", true) || !flag(o, "visible", true))
                    throw DriverError("menu item not usable: " + std::string(itemName));
                id = str(o, "id");
                break;
            }
            if (auto* sub = o.if_contains("items"); sub && sub->is_array())
                stack.push_back(&sub->as_array());
        }
    }
    if (id.empty())
        throw DriverError("no menu item '" + std::string(itemName) + "'");
    json::object args;
    args["item"] = id;
    sendRaw(n.id, "menu", std::move(args));
}

int HeadlessDriver::gridTotal(std::string_view path) const
{
    return static_cast<int>(num(node(path).props, "total"));
}

int HeadlessDriver::gridRowIndex(std::string_view path) const
{
    return static_cast<int>(num(node(path).props, "rowIndex", -1));
}

std::vector<std::vector<std::string>> HeadlessDriver::gridRows(std::string_view path, int start,
                                                               int count)
{
    const Node& n = node(path);
    json::object body;
    body["token"] = token_;
    body["id"] = n.id;
    body["start"] = start;
    body["count"] = count;
    Request r;
    r.sessionId = sid_;
    r.clientAddress = client_;
    r.body = json::serialize(body);
    handleReply(transport_->post("/api/rows", r), false);
    if (lastStatus_ != 200)
        throw DriverError("rows failed: " + std::to_string(lastStatus_));
    std::vector<std::vector<std::string>> out;
    for (auto& opv : lastOps_) {
        auto& op = opv.as_object();
        if (str(op, "op") != "rows" || str(op, "id") != n.id)
            continue;
        for (auto& row : op.at("rows").as_array()) {
            std::vector<std::string> cells;
            for (auto& c : row.as_array())
                cells.emplace_back(c.as_string());
            out.push_back(std::move(cells));
        }
    }
    return out;
}

void HeadlessDriver::selectRow(std::string_view path, int row)
{
    selectRows(path, row, {});
}

void HeadlessDriver::selectRows(std::string_view path, int row, std::vector<int> selected)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    json::object v;
    v["row"] = row;
    json::array sel;
    for (int s : selected)
        sel.push_back(s);
    v["selected"] = sel;
    if (!selected.empty() || flag(n.props, "multiSelect", false))
        n.props["selected"] = sel;
    json::object args;
    args["row"] = row;
    if (flag(n.props, "multiSelect", false))
        args["selected"] = sel;
    if (!flag(n.props, "multiSelect", false))
        v.erase("selected");
    changeValue(n, "rowIndex", json::value(row), json::value(v), "select", std::move(args));
}

void HeadlessDriver::dblClickRow(std::string_view path, int row)
{
    selectRow(path, row);
    const Node& n = node(path);
    json::object args;
    args["row"] = row;
    if (listens(n, "dblclick"))
        sendRaw(n.id, "dblclick", std::move(args));
}

void HeadlessDriver::checkRow(std::string_view path, int row, bool value)
{
    requireUsable(visible(path), enabled(path), path);
    const Node& n = node(path);
    json::object args;
    args["row"] = row;
    args["value"] = value;
    if (listens(n, "check"))
        sendRaw(n.id, "check", std::move(args));
}

void HeadlessDriver::sort(std::string_view path, std::string_view field)
{
    requireUsable(visible(path), enabled(path), path);
    const Node& n = node(path);
    json::object args;
    args["field"] = field;
    if (listens(n, "sort"))
        sendRaw(n.id, "sort", std::move(args));
}

int HeadlessDriver::treeHandle(const Node& n, std::string_view text) const
{
    if (auto* v = n.props.if_contains("nodes"); v && v->is_array())
        for (auto& x : v->as_array())
            if (str(x.as_object(), "text") == text)
                return static_cast<int>(num(x.as_object(), "id"));
    throw DriverError("no tree node '" + std::string(text) + "'");
}

std::vector<std::string> HeadlessDriver::treeTexts(std::string_view path) const
{
    std::vector<std::string> out;
    if (auto* v = node(path).props.if_contains("nodes"); v && v->is_array())
        for (auto& x : v->as_array())
            out.push_back(str(x.as_object(), "text"));
    return out;
}

std::string HeadlessDriver::selectedNode(std::string_view path) const
{
    const Node& n = node(path);
    auto sel = num(n.props, "selected", -1);
    if (auto* v = n.props.if_contains("nodes"); v && v->is_array())
        for (auto& x : v->as_array())
            if (num(x.as_object(), "id") == sel)
                return str(x.as_object(), "text");
    return {};
}

void HeadlessDriver::selectNode(std::string_view path, std::string_view text)
{
    requireUsable(visible(path), enabled(path), path);
    Node& n = nodeMut(path);
    int h = treeHandle(n, text);
    json::object args;
    args["node"] = h;
    changeValue(n, "selected", json::value(h), json::value(h), "select", std::move(args));
}

void HeadlessDriver::dblClickNode(std::string_view path, std::string_view text)
{
    selectNode(path, text);
    const Node& n = node(path);
    json::object args;
    args["node"] = treeHandle(n, text);
    if (listens(n, "dblclick"))
        sendRaw(n.id, "dblclick", std::move(args));
}

void HeadlessDriver::expandNode(std::string_view path, std::string_view text, bool expanded)
{
    const Node& n = node(path);
    json::object args;
    args["node"] = treeHandle(n, text);
    args["expanded"] = expanded;
    if (listens(n, "expand"))
        sendRaw(n.id, "expand", std::move(args));
}

const DriverDialog& HeadlessDriver::dialog() const
{
    if (dialogs_.empty())
        throw DriverError("no dialog");
    return dialogs_.back();
}

void HeadlessDriver::answer(int result, std::string value)
{
    if (dialogs_.empty())
        throw DriverError("no dialog to answer");
    DriverDialog d = dialogs_.back();
    dialogs_.pop_back();
    json::object args;
    args["result"] = result;
    if (d.kind == "prompt")
        args["value"] = value;
    sendRaw(d.id, "dialog", std::move(args));
}

bool HeadlessDriver::timerRunning(std::string_view path) const
{
    auto it = timers_.find(node(path).id);
    return it != timers_.end() && it->second.second;
}

int HeadlessDriver::timerInterval(std::string_view path) const
{
    auto it = timers_.find(node(path).id);
    return it == timers_.end() ? 0 : it->second.first;
}

void HeadlessDriver::tick(std::string_view path)
{
    if (!timerRunning(path))
        throw DriverError("timer not running: " + std::string(path));
    sendRaw(node(path).id, "timer", {});
}

void HeadlessDriver::upload(std::string_view path, std::vector<UploadPart> files)
{
    requireUsable(visible(path), enabled(path), path);
    Request r;
    r.sessionId = sid_;
    r.clientAddress = client_;
    handleReply(transport_->upload(r, node(path).id, token_, std::move(files)), false);
}

Reply HeadlessDriver::fetch(std::string_view url)
{
    Request r;
    r.sessionId = sid_;
    r.clientAddress = client_;
    return transport_->get(url, r);
}

} // namespace platform::web::testing
