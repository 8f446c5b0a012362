#pragma once
// Laying input bytes into a file image, for the fuzz targets that keep one file from input to input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvel::fixtures {

// Makes bytes size zeros with data laid in from offset at; what would lie past the end is dropped. Keeps
// the buffer's storage.
inline void LayOver(std::vector<uint8_t>& bytes, size_t size, size_t at, std::span<const uint8_t> data) {
    bytes.assign(size, 0);
    if (at < size) {
        const size_t n = std::min(data.size(), size - at);
        std::copy_n(data.begin(), n, bytes.begin() + ptrdiff_t(at));
    }
}

}  // namespace tarvel::fixtures
