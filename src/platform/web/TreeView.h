#pragma once
// A tree of items with data. Items have server-side handles; the browser gets the whole
// item list (trees here are folder and department trees, not millions of rows).
#include "platform/web/Control.h"

#include <any>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::web {

class TreeView;

class TreeNode {
public:
    int handle() const { return handle_; }
    TreeNode* parent() const { return parent_; }
    const std::vector<TreeNode*>& children() const { return children_; }
    const std::string& text() const { return text_; }
    void setText(std::string t);
    std::int64_t data() const { return data_; }
    void setData(std::int64_t d) { data_ = d; }
    // A record the node owns and releases with itself (replacing any earlier one).
    template <class T> void setObject(std::shared_ptr<T> object) { object_ = std::move(object); }
    // The node's record when it is a T; nullptr otherwise.
    template <class T> T* object() const
    {
        auto* p = std::any_cast<std::shared_ptr<T>>(&object_);
        return p ? p->get() : nullptr;
    }
    bool expanded() const { return expanded_; }
    void setExpanded(bool e);
    void setImage(int index);
    int level() const;

private:
    friend class TreeView;
    TreeNode(TreeView* tree, TreeNode* parent, int handle, std::string text, std::int64_t data)
        : tree_(tree), parent_(parent), handle_(handle), text_(std::move(text)), data_(data)
    {
    }
    TreeView* tree_;
    TreeNode* parent_;
    int handle_;
    std::string text_;
    std::int64_t data_;
    std::any object_;
    bool expanded_ = false;
    int image_ = -1;
    std::vector<TreeNode*> children_;
};

class TreeView : public Control {
public:
    TreeView(Control* parent, std::string name);
    ~TreeView() override;

    TreeNode* add(TreeNode* parent, std::string text, std::int64_t data = 0);
    void remove(TreeNode* node); // with its children
    void clear();
    // Items in tree order (each parent before its children, siblings in insertion order).
    std::vector<TreeNode*> items() const;
    const std::vector<TreeNode*>& roots() const { return roots_; }
    TreeNode* findByHandle(int handle) const;
    TreeNode* findByData(std::int64_t data) const;
    TreeNode* findByText(std::string_view text) const;
    std::size_t count() const { return byHandle_.size(); }

    TreeNode* selected() const { return selected_; }
    void setSelected(TreeNode* n); // does not fire onChange
    void fullExpand();
    void fullCollapse();
    // Batch changes: the item list is rebuilt once at endUpdate.
    void beginUpdate();
    void endUpdate();

    Event<TreeNode*> onChange; // selection by the user
    Event<TreeNode*> onDblClickNode;
    Event<TreeNode*> onExpand;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    friend class TreeNode;
    void nodeChanged();
    void removeRec(TreeNode* n);
    std::vector<std::unique_ptr<TreeNode>> nodes_;
    std::vector<TreeNode*> roots_;
    std::unordered_map<int, TreeNode*> byHandle_;
    TreeNode* selected_ = nullptr;
    int nextHandle_ = 0, updating_ = 0;
};

} // namespace platform::web
