#pragma once
// An action's file operations, as the traced files layer noted them, made again on the platform's own files
// (natively and on Windows alike), each one as that files layer makes it, with nothing of the program around
// them: the byte operations of the action by themselves. The files the action made are removed before each
// replay, untimed, so that it makes them again.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TracedFiles.h"
#include "platform/files/RecordFile.h"

namespace tarvel::bench {

class PlatformReplay {
public:
    explicit PlatformReplay(std::vector<fixtures::FileOp> log) : log_(std::move(log)) {
        for (const fixtures::FileOp& op : log_) {
            if (op.kind == fixtures::FileOpKind::Open && op.create) made_.insert(op.path);
            if (variables_.count(op.path)) continue;
            variables_[op.path] = PlatformFiles().NewFile();
            // A file whose first operation is no open was open when the action began.
            if (op.kind != fixtures::FileOpKind::Open) foundOpen_.insert(op.path);
        }
    }
    // Untimed, before each replay: the variables the action found open are open, no others, and the files
    // the action made are gone.
    void Prepare() {
        for (auto& [path, file] : variables_) {
            CloseQuietly(*file);
            if (!foundOpen_.count(path)) continue;
            file->Assign(path);
            file->Reset(1);
            file->LastOpenResult();
        }
        for (const std::string& path : made_) PlatformFiles().Remove(path);
    }
    void Run() {
        using fixtures::FileOpKind;
        for (const fixtures::FileOp& op : log_) {
            RecordFile& file = *variables_[op.path];
            switch (op.kind) {
                case FileOpKind::Open:
                    file.Assign(op.path);
                    if (op.createNew)
                        file.CreateNew(1);
                    else if (op.create)
                        file.Rewrite(1);
                    else
                        file.Reset(1);
                    file.LastOpenResult();
                    break;
                case FileOpKind::Seek:
                    file.Seek(uint32_t(op.position));
                    break;
                case FileOpKind::Read:
                    buffer_.resize(op.size);
                    file.Read(buffer_);
                    break;
                case FileOpKind::Write:
                    file.Write(op.written);
                    break;
                case FileOpKind::Close:
                    file.Close();
                    break;
            }
        }
    }

private:
    std::vector<fixtures::FileOp> log_;
    std::set<std::string> made_, foundOpen_;
    std::map<std::string, std::unique_ptr<RecordFile>> variables_;
    std::vector<uint8_t> buffer_;
};

}  // namespace tarvel::bench
