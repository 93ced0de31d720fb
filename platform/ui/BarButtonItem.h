#pragma once
// platform::BarButtonItem — one item of a toolbar: a titled or pictured
// button with an action, or a flexible space that shares out the bar's free
// width. The action captures its target weakly (as Control's do); a disabled
// item ignores taps and is drawn dimmed. Main thread only.

#include "platform/core/Object.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class BarButtonItem : public Object {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, Action action) : title_(std::move(title)), action_(std::move(action)) {}
    static std::shared_ptr<BarButtonItem> flexibleSpace();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isFlexibleSpace() const { return flexibleSpace_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setAction(Action action) { action_ = std::move(action); }

    // The item's action, when it is enabled and has one.
    void sendAction();

private:
    std::string title_;
    std::shared_ptr<Image> image_;
    Action action_;
    bool enabled_ = true;
    bool flexibleSpace_ = false;
    int tag_ = 0;
};

} // namespace platform
