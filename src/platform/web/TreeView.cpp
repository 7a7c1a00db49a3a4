#include "platform/web/TreeView.h"

#include <boost/json.hpp>

#include <algorithm>

namespace platform::web {

void TreeNode::setText(std::string t)
{
    text_ = std::move(t);
    tree_->nodeChanged();
}

void TreeNode::setExpanded(bool e)
{
    if (e != expanded_) {
        expanded_ = e;
        tree_->nodeChanged();
    }
}

void TreeNode::setImage(int index)
{
    image_ = index;
    tree_->nodeChanged();
}

int TreeNode::level() const
{
    int l = 0;
    for (auto* p = parent_; p; p = p->parent_)
        ++l;
    return l;
}

TreeView::TreeView(Control* parent, std::string name) : Control(parent, std::move(name), "tree") {}
TreeView::~TreeView() = default;

void TreeView::nodeChanged()
{
    if (!updating_)
        changed();
}

TreeNode* TreeView::add(TreeNode* parent, std::string text, std::int64_t data)
{
    auto* n = new TreeNode(this, parent, ++nextHandle_, std::move(text), data);
    nodes_.emplace_back(n);
    byHandle_[n->handle_] = n;
    (parent ? parent->children_ : roots_).push_back(n);
    nodeChanged();
    return n;
}

void TreeView::removeRec(TreeNode* n)
{
    for (auto* c : n->children_)
        removeRec(c);
    if (selected_ == n)
        selected_ = nullptr;
    byHandle_.erase(n->handle_);
}

void TreeView::remove(TreeNode* node)
{
    if (!node)
        return;
    removeRec(node);
    auto& sib = node->parent_ ? node->parent_->children_ : roots_;
    sib.erase(std::remove(sib.begin(), sib.end(), node), sib.end());
    std::erase_if(nodes_,
                  [&](const std::unique_ptr<TreeNode>& p) { return !byHandle_.count(p->handle_); });
    nodeChanged();
}

void TreeView::clear()
{
    roots_.clear();
    byHandle_.clear();
    nodes_.clear();
    selected_ = nullptr;
    nodeChanged();
}

std::vector<TreeNode*> TreeView::items() const
{
    std::vector<TreeNode*> out;
    out.reserve(byHandle_.size());
    std::vector<TreeNode*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        auto* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
    return out;
}

TreeNode* TreeView::findByHandle(int h) const
{
    auto it = byHandle_.find(h);
    return it == byHandle_.end() ? nullptr : it->second;
}

TreeNode* TreeView::findByData(std::int64_t d) const
{
    for (auto* n : items())
        if (n->data_ == d)
            return n;
    return nullptr;
}

TreeNode* TreeView::findByText(std::string_view t) const
{
    for (auto* n : items())
        if (n->text_ == t)
            return n;
    return nullptr;
}

void TreeView::setSelected(TreeNode* n)
{
    if (n != selected_) {
        selected_ = n;
        for (auto* p = n ? n->parent_ : nullptr; p; p = p->parent_)
            p->expanded_ = true; // the selection is visible
        changed();
    }
}

void TreeView::fullExpand()
{
    for (auto& n : nodes_)
        n->expanded_ = true;
    nodeChanged();
}

void TreeView::fullCollapse()
{
    for (auto& n : nodes_)
        n->expanded_ = false;
    nodeChanged();
}

void TreeView::beginUpdate()
{
    ++updating_;
}

void TreeView::endUpdate()
{
    if (updating_ > 0 && --updating_ == 0)
        changed();
}

void TreeView::describe(boost::json::object& p) const
{
    Control::describe(p);
    boost::json::array a;
    for (auto* n : items()) {
        boost::json::object o;
        o["id"] = n->handle_;
        o["text"] = n->text_;
        if (n->parent_)
            o["parent"] = n->parent_->handle_;
        else
            o["parent"] = nullptr;
        if (n->data_)
            o["data"] = n->data_;
        o["expanded"] = n->expanded_;
        if (n->image_ >= 0)
            o["image"] = n->image_;
        a.push_back(std::move(o));
    }
    p["nodes"] = std::move(a);
    if (selected_)
        p["selected"] = selected_->handle_;
    else
        p["selected"] = nullptr;
}

void TreeView::applyClientValue(const boost::json::value& v)
{
    if (!v.is_int64())
        return;
    if (TreeNode* n = findByHandle(static_cast<int>(v.get_int64()))) {
        selected_ = n;
        noteClientValue("selected", v);
    }
}

void TreeView::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("select");
    if (onDblClickNode)
        out.push_back("dblclick");
    if (onExpand)
        out.push_back("expand");
}

void TreeView::handleEvent(std::string_view type, const boost::json::object& args)
{
    auto* v = args.if_contains("node");
    TreeNode* n = v && v->is_int64() ? findByHandle(static_cast<int>(v->get_int64())) : nullptr;
    if (type == "select") {
        if (!n)
            return;
        selected_ = n;
        noteClientValue("selected", boost::json::value(n->handle_));
        onChange(*this, n);
    } else if (type == "dblclick") {
        if (n)
            onDblClickNode(*this, n);
    } else if (type == "expand") {
        if (!n)
            return;
        auto* e = args.if_contains("expanded");
        n->expanded_ = !e || !e->is_bool() || e->get_bool();
        onExpand(*this, n);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
