#pragma once
// platform::Achievement — progress on one achievement (its identifier), in
// percent, reported to the GameService; the completion, which may be empty,
// runs on the main run loop later. Main thread only.

#include "platform/core/Object.h"
#include "platform/services/GameService.h"

#include <string>

namespace platform {

class Achievement : public Object {
public:
    explicit Achievement(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& identifier() const { return identifier_; }
    double percentComplete() const { return percentComplete_; }
    void setPercentComplete(double percent) { percentComplete_ = percent; }

    void reportAchievementWithCompletionHandler(GameService::Completion completion) const;

private:
    std::string identifier_;
    double percentComplete_ = 0;
};

} // namespace platform
