#pragma once
// A fresh directory under $TMPDIR (else /tmp) for one test, removed with
// everything in it when the object goes.

#include "platform/core/Value.h"

#include <string>
#include <string_view>

namespace tw::test {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with relative.
    std::string operator/(std::string_view relative) const;

    // Writes a file below path() (creating its folders) and returns its full path.
    std::string write(std::string_view relative, std::string_view contents) const;
    std::string read(std::string_view relative) const;

private:
    std::string path_;
};

} // namespace tw::test
