#include "emulator.h"

#include <filesystem>

namespace servoprog {

Emulator::Emulator(Clock& clock, std::optional<std::string> stateFile) : stateFile_(std::move(stateFile)) {
    if (stateFile_ && !stateFile_->empty()) {
        if (std::filesystem::exists(*stateFile_)) {
            document_ = readStateFile(*stateFile_);
            servo_.setState(stateFromJson(document_, *stateFile_));
        } else {
            save();
        }
    } else {
        stateFile_.reset();
    }
    servo_.setOnChange([this] { save(); });
    bootloader_.attach(*this);
    adapter_ = std::make_shared<VirtualAdapter>(servo_, clock);
    adapter_->setOnUnplug([this](const std::string& path) { controller_.unplug(path); });
    controller_.plug(adapter_);
}

void Emulator::save() {
    if (!stateFile_) return;
    stateToJson(servo_.state(), document_);
    writeStateFile(*stateFile_, document_);
}

}  // namespace servoprog
