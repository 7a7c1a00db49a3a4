#pragma once
// The procedure registry: a name per parameterless procedure, so that a menu item can open a
// screen by the name it carries. The system's procedure names are listed in their order in
// ProcRegistry.cpp; the module that owns a procedure binds it with RegisterProc from its
// start-up code, whatever the order the modules start in. Only read after start-up.
#include <functional>
#include <string>
#include <vector>

struct ProcListItemRec {
    std::string Proc_Name;
    std::function<void()> Proc_Ptr;
};

// Binds proc to the listed name that equals name exactly, or appends a new entry.
void RegisterProc(const std::string& name, std::function<void()> proc);
const std::vector<ProcListItemRec>& ProcList();
// Runs the first procedure whose name equals name ignoring letter case (no trimming). None (or
// a listed name whose module is not part of the program):
// the error box "The specified procedure [name] not registered." on the main page, and a
// normal return.
void CallProc(const std::string& name);
