#pragma once
// The rights on one function of the program: open, add, edit and delete, all granted after
// construction. Reading a refused right while ShowError is set shows the refusal first.
// Nothing in the program creates one; it completes the screen dataset's types.
#include <string>

enum class Tx60FuncTypes { ft_Unknown, ft_Form, ft_Report, ft_Proc };

class Tx60Security {
public:
    Tx60FuncTypes Func_type = Tx60FuncTypes::ft_Unknown;
    int Func_id = 0;
    std::string Desc_a, Desc_e;
    bool ShowError = false;
    std::string About() const { return "v7.2013-10-25"; }

    bool CanOpen() const;
    bool CanAdd() const;
    bool CanEdit() const;
    bool CanDel() const;
    void SetCanOpen(bool v) { canOpen_ = v; }
    void SetCanAdd(bool v) { canAdd_ = v; }
    void SetCanEdit(bool v) { canEdit_ = v; }
    void SetCanDel(bool v) { canDel_ = v; }

private:
    bool check(bool right, const char* textA, const char* textE) const;
    bool canEdit_ = true, canAdd_ = true, canDel_ = true, canOpen_ = true;
};
