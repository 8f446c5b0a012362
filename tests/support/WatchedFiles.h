#pragma once
// A files layer over the platform's that counts what is open, so tests can see that a file was closed.

#include <memory>

#include "platform/files/RecordFile.h"

namespace tarvel::fixtures {

class WatchedFiles : public FileSystem {
public:
    std::unique_ptr<RecordFile> NewFile() override;
    // Files opened through this layer and not closed since (a variable that goes away closes its file).
    int OpenNow() const { return counts_->open; }
    // Successful opens so far.
    int Opens() const { return counts_->opens; }

    struct Counts {
        int open = 0;
        int opens = 0;
    };

private:
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace tarvel::fixtures
