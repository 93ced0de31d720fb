#pragma once
// TRLContactPhotos — the contact photos that cross the bridge.
//
// Loading (save): a photo is taken only from an http or https URL, loaded
// through the URL loading system (so the request filter judges it; an
// answer other than 2xx is refused), or from a file URL inside the current
// app container (tested by PathContainment, links resolved). At most
// maximumBytes are read; the bytes must decode as a PNG or JPEG image no
// larger than maximumSide pixels a side. What is stored is JPEG: a JPEG as
// it came, any other image encoded again. Any other URL, a failed load or
// an image that does not decode is an error whose description says why.
//
// Writing (search): a record's photo goes to the first free
// "photo_NNN.jpg" of the app's temporary folder, and the same file is
// answered again while it still holds exactly those bytes, so repeated
// searches make no new files. Main thread only.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class TRLContactPhotos {
public:
    static constexpr std::uint64_t maximumBytes = 5 * 1024 * 1024;
    static constexpr int maximumSide = 4096;

    static platform::ErrorOr<platform::Bytes> load(std::string_view urlText);

    // The path of a temporary file holding data, the photo of recordID.
    platform::ErrorOr<std::string> fileFor(std::int64_t recordID, const platform::Bytes& data);
    // Forgets the files written (they stay on disk).
    void forget() { written_.clear(); }

private:
    std::map<std::int64_t, std::string> written_;
};
