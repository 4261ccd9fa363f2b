/*
 * Keeps a virtual servo and bootloader in step with an optional JSON state file. Before each host
 * command, beforeCommand() saves pending changes unless the command continues them, then rereads
 * the file if it changed on disk. The change callbacks record edits in pending_ and either save at
 * once or leave them for later. A save lays only those edits onto the document on disk and adopts
 * the result. A failed save drops them, rereads the file and rethrows.
 */
#include "emulator.h"

#include <exception>

namespace servoprog {
namespace {

// The document a new state file starts with: every key at its default.
nlohmann::json Defaults() {
    nlohmann::json document = nlohmann::json::object();
    stateToJson(VirtualServoState{}, document);
    bootloaderToJson(VirtualBootloaderState{}, document);
    return document;
}

// Big-endian: bytes 0x01, 0x02 give address 258.
unsigned MemoryWriteAddress(const Report& command) {
    return command[CommandReport::kAddressHigh] << 8 | command[CommandReport::kAddressLow];
}

}  // namespace

Emulator::Emulator(Clock& clock, std::optional<std::string> stateFile) {
    // An empty name, like no name, keeps the state in memory only: without file_ every hook below
    // returns at once.
    if (stateFile && !stateFile->empty()) {
        file_.emplace(*stateFile);
        adopt(file_->readOrCreate(Defaults()));
    }
    servo_.setOnCommand([this](const Report& command) { beforeCommand(command); });
    servo_.setOnChange([this](const ServoChange& change) { servoChanged(change); });
    bootloader_.setOnChange([this](const BootloaderChange& change) { bootloaderChanged(change); });
    bootloader_.setPresence([this] { return servo_.state().servoPresent; });
    servo_.setBootHandler([this](const Report& command) { return bootloader_.answer(command); });
    adapter_ = std::make_shared<VirtualAdapter>(servo_, clock);
    adapter_->setOnUnplug([this](const std::string& path) { controller_.unplug(path); });
    controller_.plug(adapter_);
}

Emulator::~Emulator() {
    try {
        flush();
    } catch (const std::exception&) {
        // Nobody is left to tell; the file keeps its last saved state.
    }
}

std::optional<std::string> Emulator::stateFile() const {
    if (!file_) return std::nullopt;
    return file_->name();
}

void Emulator::beforeCommand(const Report& command) {
    if (!file_) return;
    const std::uint8_t code = command[CommandReport::kCommand];
    // A data packet, or a memory write starting exactly where the last one stopped, continues the
    // pending changes; after a chunk at 0 of length 59, a write at 59 carries on.
    const bool carriesOn = code == CMD_BOOT_DATA ||
                           (code == CMD_WRITE_MEMORY && pending_.memoryWriteEnd == MemoryWriteAddress(command));
    if (pending_.any() && !carriesOn) flush();
    // Checked after any save, so a reread starts from what this process just wrote.
    if (file_->changedOnDisk()) reload();
}

void Emulator::admitChange() {
    if (pending_.any()) return;  // checked when the first of them came
    try {
        // On failure undo() reloads the file over the change just made and throws out of the
        // callback, so the change does not stay.
        file_->requireWritable();
    } catch (const StateFileError& error) {
        undo(error);
    }
}

void Emulator::servoChanged(const ServoChange& change) {
    if (!file_ || adopting_) return;
    admitChange();
    switch (change.kind) {
    case ServoChange::Kind::Replaced: pending_.servoReplaced = true; break;
    case ServoChange::Kind::Presence: pending_.presence = true; break;
    case ServoChange::Kind::Memory:
        // Address 10 with length 4 marks bytes 10 through 13 and leaves memoryWriteEnd at 14.
        for (unsigned i = change.address; i < change.address + change.length; ++i) pending_.memory.set(i);
        pending_.memoryWriteEnd = change.address + change.length;
        // A write ending before the last image byte stays pending for the next chunk; one reaching
        // kImageSize is saved now.
        if (*pending_.memoryWriteEnd < kImageSize) return;
        break;
    }
    flush();
}

void Emulator::bootloaderChanged(const BootloaderChange& change) {
    if (!file_ || adopting_) return;
    admitChange();
    switch (change.kind) {
    case BootloaderChange::Kind::Replaced: pending_.bootloaderReplaced = true; break;
    case BootloaderChange::Kind::Erased:
        pending_.erased = true;
        pending_.programmed.erase();
        break;
    // Programmed bytes wait for the next non-data command; an erase also drops bytes programmed
    // before it.
    case BootloaderChange::Kind::Programmed: pending_.programmed.program(change.address, change.bytes); return;
    }
    flush();
}

void Emulator::flush() {
    if (!file_ || !pending_.any()) return;
    nlohmann::json document;
    try {
        document = file_->update([this](nlohmann::json& onDisk) { applyPending(onDisk); });
    } catch (const StateFileError& error) {
        undo(error);
    }
    // Reached only after a successful update, since undo() always throws.
    pending_ = {};
    adopt(document);
}

void Emulator::applyPending(nlohmann::json& document) const {
    // A section is rewritten only when its state differs: writing back what
    // is there, or filling in keys a hand-made file left to their defaults,
    // is no change.
    const std::string& name = file_->name();
    if (pending_.servo()) {
        const VirtualServoState before = stateFromJson(document, name);
        VirtualServoState state = before;
        const VirtualServoState& ours = servo_.state();
        // A replacement takes this process's whole section; otherwise only the flagged flag and
        // bytes are copied onto what is on disk.
        if (pending_.servoReplaced) {
            state = ours;
        } else {
            if (pending_.presence) state.servoPresent = ours.servoPresent;
            for (std::size_t i = 0; i < kImageSize; ++i)
                if (pending_.memory.test(i)) state.memory[i] = ours.memory[i];
        }
        if (!(state == before)) stateToJson(state, document);
    }
    if (pending_.bootloader()) {
        const VirtualBootloaderState before = bootloaderFromJson(document, name);
        VirtualBootloaderState state = before;
        if (pending_.bootloaderReplaced) {
            state = bootloader_.state();
        } else {
            // The erase goes first, because programmed holds only the bytes written after it.
            if (pending_.erased) state.flash.erase();
            state.flash.program(pending_.programmed);
        }
        if (!(state == before)) bootloaderToJson(state, document);
    }
}

void Emulator::adopt(const nlohmann::json& document) {
    const std::string& name = file_->name();
    VirtualServoState servo = stateFromJson(document, name);
    VirtualBootloaderState bootloader = bootloaderFromJson(document, name);
    // Both states are parsed before either is set, so a bad document throws before anything
    // changes; adopting_ makes the change callbacks ignore what setState reports.
    adopting_ = true;
    servo_.setState(std::move(servo));
    bootloader_.setState(std::move(bootloader));
    adopting_ = false;
}

void Emulator::reload() {
    std::optional<nlohmann::json> document = file_->read();
    if (!document) return;  // removed under us: the next save makes it again
    // Pending changes are laid over the fresh document, so they are neither lost nor saved yet.
    applyPending(*document);
    adopt(*document);
}

void Emulator::undo(const StateFileError& error) {
    // Cleared first so reload() lays nothing over the file's state, discarding the refused change.
    pending_ = {};
    try {
        reload();
    } catch (const StateFileError&) {
        // The file cannot be read either; what this process holds stays.
    }
    throw error;
}

}  // namespace servoprog
