/*
 * Creates a temporary app container and makes it current, keeping the previous one for the
 * destructor to restore. If creation fails, it prints the error's description and aborts the test
 * process.
 */
#include "tests/support/CurrentAppContainer.h"

#include <cstdio>
#include <cstdlib>

namespace tw::test {

CurrentAppContainer::CurrentAppContainer() {
    auto created = platform::AppContainer::createTemporary();
    if (created.isError()) {
        std::fprintf(stderr, "cannot create a temporary app container: %s\n", created.error().description().c_str());
        std::abort();
    }
    container_ = created.releaseValue();
    previous_ = platform::AppContainer::setCurrent(container_);
}

CurrentAppContainer::~CurrentAppContainer() { platform::AppContainer::setCurrent(previous_); }

} // namespace tw::test
