#pragma once
// A form: a window of the session, built in its constructor, shown plainly or modally.
// Forms start hidden. Closing a modal form calls its completion callback with ModalResult.
#include "platform/web/Control.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Frame.h"

#include <functional>
#include <string>

namespace platform::web {

class Button;

enum class CloseAction { Hide, Free };
// Where a form sits: centred, filling the page (the main page), or at its left/top.
enum class FormPosition { Center, Full, None };

class Form : public Control {
public:
    Form(Session& session, std::string name);
    ~Form() override;

    void show();
    void showModal(DialogCallback onClose = {});
    // Hides the form (frees it when closeAction is Free, the default), then runs the modal
    // callback with modalResult. Safe inside the form's own constructor and handlers: a form
    // closed before it was shown is never shown and never calls back.
    void close();
    void close(int modalResult);
    void bringToFront();

    bool showing() const { return showing_; }
    bool modal() const { return modal_; }
    bool closed() const { return closed_; }
    int modalResult() const { return modalResult_; }
    // Setting a result other than mrNone on a modal form closes it.
    void setModalResult(int r);

    CloseAction closeAction = CloseAction::Free;
    // Form-level key preview: the form's onKeyDown sees keys before the focused control.
    void setKeyPreview(bool on);
    bool keyPreview() const { return keyPreview_; }
    void setClosable(bool c);
    // The browser sizes the window to its content (height; the width stays as given) when that
    // content flows, bounded by the viewport; otherwise the given height stands.
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setPosition(FormPosition p);
    void setCenter(bool c) { setPosition(c ? FormPosition::Center : FormPosition::None); }
    // Enter presses the default button, Escape the cancel button (unless a handler took the key).
    void setDefaultButton(Button* b);
    void setCancelButton(Button* b);
    Button* defaultButton() const { return defaultButton_; }
    Button* cancelButton() const { return cancelButton_; }

    NotifyEvent onShow;
    // The browser's close box; the default closes with mrCancel.
    NotifyEvent onCloseQuery;
    NotifyEvent onClose;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;

    // Moves the focus to the next (or previous) control that takes input, in tab order
    // (tabIndex, then creation order), wrapping around; what edits do on Enter and arrows.
    void selectNext(Control* current, bool forward = true);

    // Key routing: preview, control, then default/cancel button.
    void routeKey(Control& target, Key& key);

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    bool showing_ = false, modal_ = false, closed_ = false, closable_ = true;
    FormPosition position_ = FormPosition::Center;
    bool everShown_ = false, keyPreview_ = false, autoSize_ = false;
    int modalResult_ = mrNone;
    DialogCallback onModalClose_;
    Button* defaultButton_ = nullptr;
    Button* cancelButton_ = nullptr;
};

} // namespace platform::web
