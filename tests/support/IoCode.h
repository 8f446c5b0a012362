#pragma once
// The code of the I/O error an operation raises, or 0 when it raises none.

#include <functional>

#include "platform/files/IoError.h"

namespace tarvel::fixtures {

inline int IoCodeOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const IoError& e) {
        return e.Code();
    }
    return 0;
}

}  // namespace tarvel::fixtures
