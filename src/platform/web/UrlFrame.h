#pragma once
// An embedded page (a PDF or a preview) at a URL, usually one from Session::cacheFile.
#include "platform/web/Control.h"

namespace platform::web {

class UrlFrame : public Control {
public:
    UrlFrame(Control* parent, std::string name);
    void setUrl(std::string url);
    const std::string& url() const { return url_; }
    void describe(boost::json::object& props) const override;

private:
    std::string url_;
};

} // namespace platform::web
