#include "emulator.h"

#include <filesystem>

namespace servoprog {

Emulator::Emulator(Clock& clock, std::optional<std::string> stateFile) : stateFile_(std::move(stateFile)) {
    if (stateFile_ && !stateFile_->empty()) {
        if (std::filesystem::exists(*stateFile_)) {
            document_ = readStateFile(*stateFile_);
            servo_.setState(stateFromJson(document_, *stateFile_));
        }
    } else {
        stateFile_.reset();
    }
    bootloader_.setState(bootloaderFromJson(document_, stateFile_.value_or("")));
    servo_.setOnChange([this](const ServoChange&) { save(); });
    bootloader_.setOnChange([this](const BootloaderChange&) { save(); });
    bootloader_.setPresence([this] { return servo_.state().servoPresent; });
    servo_.setBootHandler([this](const Report& command) { return bootloader_.answer(command); });
    save();
    adapter_ = std::make_shared<VirtualAdapter>(servo_, clock);
    adapter_->setOnUnplug([this](const std::string& path) { controller_.unplug(path); });
    controller_.plug(adapter_);
}

void Emulator::save() {
    if (!stateFile_) return;
    stateToJson(servo_.state(), document_);
    bootloaderToJson(bootloader_.state(), document_);
    writeStateFile(*stateFile_, document_);
}

}  // namespace servoprog
