// The core module's entry points, called by core.js only, one at a time
// through its call queue: a call that waits on the adapter or a pause
// suspends the module, and a second call entering it meanwhile would wreck
// the suspended one's stack.
//
// Each returns JSON text that stays valid until the next call; a thrown error
// becomes {"error": message}. Byte arguments are the caller's buffers, kept
// until the call has returned.
#include "core_session.h"
#include "json_text.h"

#include <emscripten.h>

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

using servoprog::CoreSession;

namespace {

CoreSession& session() {
    static CoreSession instance;
    return instance;
}

std::string answer;

const char* answered(const std::function<std::string()>& call) {
    try {
        answer = call();
    } catch (const std::exception& e) {
        answer = servoprog::JsonText().beginObject().key("error").value(e.what()).endObject().text();
    }
    return answer.c_str();
}

std::span<const std::uint8_t> bytesAt(const std::uint8_t* data, int length) {
    return {data, static_cast<std::size_t>(length)};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* sp_registry() {
    return answered([] { return CoreSession::registryJson(); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_state() {
    return answered([] { return session().stateJson(); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_adapterArrived(int handle, int vendorId, int productId, const char* name) {
    return answered([&] {
        session().adapterArrived(handle, static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId), name);
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_adapterRemoved(int handle) {
    return answered([&] {
        session().adapterRemoved(handle);
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_pollTick() {
    return answered([] {
        session().pollTick();
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_change(const char* id, double value) {
    return answered([&] {
        session().change(id, value);
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_enter(const char* id, double typed) {
    return answered([&] {
        session().enter(id, typed);
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_step(const char* id, int steps) {
    return answered([&] {
        session().step(id, steps);
        return std::string("{}");
    });
}

EMSCRIPTEN_KEEPALIVE const char* sp_read() {
    return answered([] { return session().read(); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_write() {
    return answered([] { return session().write(); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_restore(const std::uint8_t* image, int length, const char* family, int otherServo) {
    return answered([&] { return session().restore(bytesAt(image, length), family, otherServo != 0); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_open(const std::uint8_t* file, int length, const char* name) {
    return answered([&] { return session().open(bytesAt(file, length), name); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_save() {
    return answered([] { return session().save(); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_checkFileSize(const char* kind, double size, const char* name) {
    return answered([&] { return CoreSession::checkFileSize(kind, size, name); });
}

EMSCRIPTEN_KEEPALIVE const char* sp_update(const std::uint8_t* package, int length, const char* keyHex) {
    return answered([&] { return session().update(bytesAt(package, length), keyHex); });
}

}  // extern "C"
