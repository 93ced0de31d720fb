#pragma once
// platform::Score — one score for a leaderboard (its category), submitted to
// the GameService; the completion runs on the main run loop later, with an
// error when the service refused it. Main thread only.

#include "platform/core/Object.h"
#include "platform/services/GameService.h"

#include <cstdint>
#include <string>

namespace platform {

class Score : public Object {
public:
    explicit Score(std::string category) : category_(std::move(category)) {}

    const std::string& category() const { return category_; }
    std::int64_t value() const { return value_; }
    void setValue(std::int64_t value) { value_ = value; }

    void reportScoreWithCompletionHandler(GameService::Completion completion) const;

private:
    std::string category_;
    std::int64_t value_ = 0;
};

} // namespace platform
