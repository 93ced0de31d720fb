#pragma once
// platform::Object — the root of every class that the class registry can
// create by name. Instances are always owned by std::shared_ptr; delegates and
// observers hold std::weak_ptr, so a call on a gone object does nothing.

#include <memory>

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

} // namespace platform
