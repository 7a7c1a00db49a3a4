#include "library/ServerBoxes.h"

#include "library/ESilentAbort.h"
#include "library/LibUtils.h"
#include "platform/base/Text.h"

#include <mutex>

namespace {

std::mutex& hooksMutex()
{
    static std::mutex m;
    return m;
}

TServerBoxSink& sinkSlot()
{
    static TServerBoxSink s;
    return s;
}

std::function<bool()>& readingOrderSlot()
{
    static std::function<bool()> f;
    return f;
}

void logBox(const TServerBox& box)
{
    std::string line = box.Question                        ? "Question"
                       : box.Icon == TServerBoxIcon::Error ? "Error"
                                                           : "Info";
    line += " [";
    line += box.Caption;
    line += "]: ";
    for (char c : box.Text) // one log line per box
        line += (c == '\r' || c == '\n') ? ' ' : c;
    if (box.Question)
        line += box.DefaultYes ? " (default Yes)" : " (default No)";
    try {
        DebugLog(line);
    } catch (...) {
        // A box must not fail because the log cannot be written.
    }
}

void present(const TServerBox& box, TServerBoxAnswer onAnswer)
{
    logBox(box);
    TServerBoxSink sink;
    {
        std::lock_guard lock(hooksMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(box, box.Question ? std::move(onAnswer) : TServerBoxAnswer{});
        return;
    }
    if (box.Question && onAnswer)
        onAnswer(box.DefaultYes);
}

const auto equalsIgnoreCase = platform::iequals;

bool isDelimiter(char c, std::string_view delimiters)
{
    return static_cast<unsigned char>(c) < 0x80 && delimiters.find(c) != std::string_view::npos;
}

TServerBox formQuestion(std::string_view text, bool defaultYes)
{
    TServerBox b;
    b.Family = TServerBoxFamily::FormMsg;
    b.Icon = TServerBoxIcon::Question;
    b.RightToLeft = ApplicationIsRightToLeft();
    b.Caption = b.RightToLeft ? "تنبيه" : "Alert";
    b.Text = std::string(text);
    b.Question = true;
    b.DefaultYes = defaultYes;
    return b;
}

TServerBox systemQuestion(std::string_view msg, bool defaultYes, bool addSureLine)
{
    TServerBox b;
    b.Family = TServerBoxFamily::SystemBox;
    b.Icon = TServerBoxIcon::Question;
    b.RightToLeft = HasArabicLetters(msg);
    b.Caption = b.RightToLeft ? " تنبيه " : " Alert ";
    b.Text = std::string(msg);
    if (addSureLine)
        b.Text += b.RightToLeft ? "\r\nهل أنت متأكد ؟" : "\r\nAre you sure ?";
    b.Question = true;
    b.DefaultYes = defaultYes;
    return b;
}

} // namespace

void SetServerBoxSink(TServerBoxSink sink)
{
    std::lock_guard lock(hooksMutex());
    sinkSlot() = std::move(sink);
}

void SetReadingOrderSource(std::function<bool()> isRightToLeft)
{
    std::lock_guard lock(hooksMutex());
    readingOrderSlot() = std::move(isRightToLeft);
}

bool ApplicationIsRightToLeft()
{
    std::function<bool()> f;
    {
        std::lock_guard lock(hooksMutex());
        f = readingOrderSlot();
    }
    return f ? f() : false;
}

void ShowError(std::string_view msg)
{
    if (equalsIgnoreCase(msg, "Operation aborted"))
        return;
    TServerBox b;
    b.Family = TServerBoxFamily::FormMsg;
    b.Icon = TServerBoxIcon::Error;
    b.RightToLeft = ApplicationIsRightToLeft();
    b.Caption = b.RightToLeft ? "خطأ" : "Error";
    b.Text = std::string(msg);
    present(b, {});
}

void ShowErrorAbort(std::string_view msg)
{
    ShowError(msg);
    SilentAbort();
}

void Sure(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer)
{
    std::string text(msg);
    text += ApplicationIsRightToLeft() ? " هل أنت متأكد؟" : " Are you sure?";
    present(formQuestion(text, defaultYes), std::move(onAnswer));
}

void SelectYes(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer)
{
    present(formQuestion(msg, defaultYes), std::move(onAnswer));
}

std::string ChooseByReadingOrder(std::string_view textA, std::string_view textE)
{
    return std::string(ApplicationIsRightToLeft() ? textA : textE);
}

bool HasArabicLetters(std::string_view text)
{
    for (char32_t c : Utf8ToCodePoints(text))
        if (c >= 0x0621 && c <= 0x064A)
            return true;
    return false;
}

void ShowBoxError(std::string_view msg)
{
    TServerBox b;
    b.Family = TServerBoxFamily::SystemBox;
    b.Icon = TServerBoxIcon::Error;
    b.RightToLeft = HasArabicLetters(msg);
    b.Caption = b.RightToLeft ? " خطأ " : " Error ";
    b.Text = std::string(msg);
    present(b, {});
}

void ShowBoxErrorAbort(std::string_view msg)
{
    ShowBoxError(msg);
    SilentAbort();
}

void ShowBoxErrorAE(std::string_view textA, std::string_view textE, bool rightToLeft)
{
    ShowBoxError(rightToLeft ? textA : textE);
}

void ShowBoxErrorAbortAE(std::string_view textA, std::string_view textE, bool rightToLeft)
{
    ShowBoxErrorAE(textA, textE, rightToLeft);
    SilentAbort();
}

void AskBoxSure(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer)
{
    present(systemQuestion(msg, defaultYes, true), std::move(onAnswer));
}

void AskBoxYes(std::string_view msg, bool defaultYes, TServerBoxAnswer onAnswer)
{
    present(systemQuestion(msg, defaultYes, false), std::move(onAnswer));
}

bool IsBlankText(std::string_view s)
{
    return IsBlank(s);
}

std::string CutTokenAll(std::string& s, std::string_view delimiters)
{
    std::size_t start = 0;
    while (start < s.size() && isDelimiter(s[start], delimiters))
        ++start;
    std::size_t end = start;
    while (end < s.size() && !isDelimiter(s[end], delimiters))
        ++end;
    std::string token = s.substr(start, end - start);
    s.erase(0, end);
    return token;
}

int CountTokens(std::string_view s, std::string_view delimiters)
{
    int count = 0;
    bool inToken = false;
    for (char c : s) {
        bool d = isDelimiter(c, delimiters);
        if (!d && !inToken)
            ++count;
        inToken = !d;
    }
    return count;
}

std::string BoolToText(bool b)
{
    return b ? "True" : "False";
}

int HexToInt(std::string_view s)
{
    s = s.substr(0, 8);
    std::uint32_t value = 0;
    std::uint32_t scale = 0; // the place of the next digit from the right, as a shift
    for (std::size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            break;
        value |= d << scale;
        scale += 4;
    }
    return static_cast<int>(value);
}

std::string IntToText(long long i)
{
    return std::to_string(i);
}
