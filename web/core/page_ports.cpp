/*
 * Implements the core's ports by forwarding each call to a function of Module.page in core.js.
 * Because pageKeepBackup is an async JS function, keep() suspends the module until the page's
 * promise settles. The servo's description is passed as JSON text, and the image bytes are copied
 * out of the module's heap. The page's answer comes back in memory from _malloc, which keep()
 * frees with std::free.
 */
#include "page_ports.h"

#include "json_text.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace servoprog {
namespace {

EM_JS(void, pageLog, (const char* line), { Module.page.log(UTF8ToString(line)); });
EM_JS(void, pageClearLog, (), { Module.page.clearLog(); });
EM_JS(void, pageDeleteLastLine, (), { Module.page.deleteLastLine(); });
EM_JS(void, pageRepaint, (), { Module.page.repaint(); });
// The double negation hands the page a JS boolean rather than a number.
EM_JS(void, pagePollTimer, (bool running), { Module.page.pollTimer(!!running); });
EM_JS(void, pageProgress, (int percent), { Module.page.progress(percent); });

// The page's answer in a new C string (the caller frees it): the backup's
// name when kept, else why not; *kept says which.
EM_ASYNC_JS(char*, pageKeepBackup, (const std::uint8_t* image, int length, const char* servo, int* kept), {
    let answer;
    try {
        // HEAPU8.slice copies the image, so the page holds its own bytes and not a view of module
        // memory.
        answer = String(await Module.page.keepBackup(JSON.parse(UTF8ToString(servo)), HEAPU8.slice(image, image + length)));
        // The shift turns the int's byte address into a HEAP32 index.
        HEAP32[kept >> 2] = 1;
    } catch (e) {
        // A rejection is reported by the error's message if it has one, else by the rejected value
        // itself.
        answer = String(e && e.message ? e.message : e);
        HEAP32[kept >> 2] = 0;
    }
    const size = lengthBytesUTF8(answer) + 1;
    const text = _malloc(size);
    stringToUTF8(answer, text, size);
    return text;
});

}  // namespace

void PageLog::append(const std::string& line) { pageLog(line.c_str()); }
void PageLog::clear() { pageClearLog(); }
void PageLog::deleteLast() { pageDeleteLastLine(); }
void PageLog::repaint() { pageRepaint(); }

void PagePollTimer::start() { pagePollTimer(true); }
void PagePollTimer::stop() { pagePollTimer(false); }

KeptBackup PageBackups::keep(const ParameterImage& image, const ServoInfo& servo) {
    JsonText description;
    // The name and date members are added only when the servo has them.
    description.beginObject().key("family").value(familyName(servo.family)).key("firmware").value(servo.firmware);
    if (servo.name) description.key("name").value(*servo.name);
    if (servo.date) description.key("date").value(*servo.date);
    description.endObject();
    int kept = 0;
    // The JS-allocated answer is freed on both paths, the return and the throw.
    const std::unique_ptr<char, decltype(&std::free)> answer(
        pageKeepBackup(image.bytes().data(), static_cast<int>(image.bytes().size()), description.text().c_str(), &kept),
        &std::free);
    // When the page refuses, its reason becomes the BackupError's text. Otherwise the answer is
    // the backup's name.
    if (!kept) throw BackupError(answer.get());
    return KeptBackup{answer.get()};
}

void PageProgress::progress(const UpdateProgress& event) {
    // Failed events reach neither the log nor the bar. A Done event sets the bar to 100 whatever
    // its percent is.
    if (event.phase == UpdateProgress::Phase::Failed) return;
    showInLog(event, log_);
    pageProgress(event.phase == UpdateProgress::Phase::Done ? 100 : event.percent);
}

}  // namespace servoprog
