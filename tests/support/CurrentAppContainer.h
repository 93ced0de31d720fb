#pragma once
// Makes a fresh temporary app container the current one for one test and puts
// the previous one back afterwards. The container and its files go with it.

#include "platform/foundation/AppContainer.h"

#include <memory>

namespace tw::test {

class CurrentAppContainer {
public:
    CurrentAppContainer();
    ~CurrentAppContainer();
    CurrentAppContainer(const CurrentAppContainer&) = delete;
    CurrentAppContainer& operator=(const CurrentAppContainer&) = delete;

    platform::AppContainer& operator*() const { return *container_; }
    platform::AppContainer* operator->() const { return container_.get(); }
    const std::shared_ptr<platform::AppContainer>& get() const { return container_; }

private:
    std::shared_ptr<platform::AppContainer> container_;
    std::shared_ptr<platform::AppContainer> previous_;
};

} // namespace tw::test
