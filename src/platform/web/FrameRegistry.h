#pragma once
// Frames created by their registered class name (menus and hosts name them as text).
// Registration happens at program start, before the server serves; lookups later only read.
#include <functional>
#include <string>
#include <string_view>

namespace platform::web {

class Control;
class Frame;

using FrameFactory = std::function<Frame*(Control* parent, std::string name)>;

void registerFrameClass(std::string className, FrameFactory factory);
bool frameClassRegistered(std::string_view className);
// nullptr when the class is unknown (case-insensitive lookup).
Frame* createFrame(std::string_view className, Control* parent, std::string name);

template <class T> void registerFrameClass(std::string className)
{
    registerFrameClass(std::move(className), [](Control* parent, std::string name) -> Frame* {
        return new T(parent, std::move(name));
    });
}

} // namespace platform::web
