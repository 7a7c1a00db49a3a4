#pragma once
#include "platform/web/Control.h"

namespace platform::web {

class Image : public Control {
public:
    Image(Control* parent, std::string name);
    // A URL under /web/ or /cache/ (Session::cacheFile).
    void setUrl(std::string url);
    const std::string& url() const { return url_; }
    void setStretch(bool s);
    void describe(boost::json::object& props) const override;

private:
    std::string url_;
    bool stretch_ = false;
};

} // namespace platform::web
