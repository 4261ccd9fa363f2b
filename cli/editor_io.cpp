/*
 * Turns settings into text and NAME=VALUE arguments into setting changes, using the registry's
 * entries for names, kinds, ranges, words and aliases. printSettings and printSettingsJson only
 * read a Settings value. applySettings splits each argument and finds its entry on the page. It
 * parses the value by kind, refuses an edit to a disabled control, and passes the value to the
 * caller's callback, noting when storedValue keeps another number. checkSettings runs the same
 * parsing against both families before the family is known, and settingValueWords gathers
 * completion words from both.
 */
#include "editor_io.h"

#include "command.h"
#include "params/decimal_text.h"
#include "params/setting_entry.h"
#include "params/setting_rules.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <optional>
#include <string_view>
#include <utility>

namespace servoctl {
namespace {

using servoprog::Setting;
using servoprog::SettingKind;
using servoprog::SettingPage;
using servoprog::Settings;

// The text the window shows for a setting: a switch's caption, a list's
// caption and item, a level's row and field, a bar's value label.
std::string shownLine(const Settings& settings, const Setting& entry) {
    // A switch shows only its caption; lists and levels add shownText of the value to the caption.
    const double value = settings[entry.id];
    switch (entry.kind) {
    case SettingKind::Flag: return std::string(entry.caption);
    case SettingKind::Choice: return std::string(entry.caption) + ": " + servoprog::shownText(entry, value);
    case SettingKind::LevelTime:
    case SettingKind::LevelPower: return std::string(entry.caption) + servoprog::shownText(entry, value);
    case SettingKind::Range: break;
    }
    // The bar's own value, where the hidden range label may show another mode's.
    if (!settings.labelWritten[servoprog::indexOf(entry.id)]) return std::string(entry.label.caption);
    return std::string(entry.label.prefix) + servoprog::shownText(entry, value);
}

std::string valueText(const Settings& settings, const Setting& entry) {
    return servoprog::valueText(entry, settings[entry.id]);
}

std::string namesOf(SettingPage page) {
    std::string names;
    // Joins with ", " as in "angle, neutral"; a page with no settings gives an empty string.
    for (const Setting* entry : servoprog::settingsOf(page))
        names += (names.empty() ? "" : ", ") + std::string(entry->name);
    return names;
}

[[noreturn]] void usage(const std::string& message) { throw CommandFailure(kExitUsage, message); }

template <class Number>
bool parseWhole(std::string_view text, Number& value) {
    // The whole text must be consumed: "12x" fails because ptr stops at 'x'. An empty text fails,
    // and neither a leading '+' nor a blank is accepted.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Names compare case-insensitively, with '_' and '-' for a blank, so a
// shell needs no quotes: keep_position, Go-Neutral-Position.
std::string folded(std::string_view text) {
    // "Go-Neutral_Position" folds to "go neutral position"; tolower gets an unsigned char because
    // a negative char value is undefined for it.
    std::string out;
    for (char c : text)
        out += c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The registry's bounds are doubles, truncated toward zero here.
int first(const Setting& entry) { return static_cast<int>(entry.min); }
int last(const Setting& entry) { return static_cast<int>(entry.max); }

// The position or index a value names: its number, or for a setting shown
// as words one of those or of their aliases.
std::optional<int> wholeValue(const Setting& entry, std::string_view value) {
    int number = 0;
    // A number is tried before any word, so "3" for a 0..2 list is refused at once rather than
    // looked up as a word.
    if (parseWhole(value, number))
        return number >= first(entry) && number <= last(entry) ? std::optional(number) : std::nullopt;
    const std::string wanted = folded(value);
    // The word at index v stands for value v; an alias carries its value directly.
    for (std::size_t v = 0; v < entry.words.size(); ++v)
        if (folded(entry.words[v]) == wanted) return static_cast<int>(v);
    for (const auto& [spelling, v] : entry.aliases)
        if (folded(spelling) == wanted) return v;
    return std::nullopt;
}

std::string namedValues(const Setting& entry) {
    std::string allowed;
    // For 0..2 with words A, B, C this gives "0 (A), 1 (B) or 2 (C)"; a single-value range prints
    // only the first.
    for (int v = first(entry); v <= last(entry); ++v)
        allowed += (v == first(entry) ? "" : v == last(entry) ? " or " : ", ") + std::to_string(v) + " (" +
                   std::string(entry.words[static_cast<std::size_t>(v)]) + ")";
    return allowed;
}

// The value `text` stands for, checked against what a user could enter in
// the window; whether the control is enabled plays no part.
double parseValue(const Setting& entry, std::string_view text) {
    const std::string name(entry.name);
    const std::string quoted = ", not '" + std::string(text) + "'";
    switch (entry.kind) {
    case SettingKind::Range:
    case SettingKind::Choice:
        // Every failing branch ends in usage(), which throws, so control never falls through into
        // the Flag case.
        if (const auto v = wholeValue(entry, text)) return *v;
        if (!entry.words.empty()) usage(name + " must be " + namedValues(entry) + quoted);
        usage(name + " must be a whole number from " + std::to_string(first(entry)) + " to " +
              std::to_string(last(entry)) + quoted);
    case SettingKind::Flag:
        // Only the exact lowercase words pass; unlike names and list words, they are not folded.
        if (text != "true" && text != "false") usage(name + " must be true or false" + quoted);
        return text == "true";
    case SettingKind::LevelTime:
    case SettingKind::LevelPower:
        break;
    }
    double number = 0;
    // from_chars on a double also reads "inf" and "nan", which isfinite refuses; both bounds are
    // inclusive.
    if (!parseWhole(text, number) || !std::isfinite(number) || number < entry.min || number > entry.max)
        usage(name + " must be a number from " + servoprog::shortestText(entry.min) + " to " +
              servoprog::shortestText(entry.max) + quoted);
    return number;
}

// Returns the note for a number the servo cannot hold: "l1_time=2.0 is
// stored as 1.938"; empty when it holds it.
std::string applyOne(const Settings& current, const Setting& entry, std::string_view text,
                     const SettingChange& change) {
    const double value = parseValue(entry, text);
    // An unchanged value passes even on a disabled control, so restating the current value is no
    // error.
    if (!servoprog::isEnabled(current, entry.id) && value != current[entry.id]) {
        const auto& rule = *entry.disabledWhile;
        usage(std::string(entry.name) + " cannot be changed while " +
              std::string(servoprog::setting(rule.setting).name) + (rule.checked ? "=true" : "=false"));
    }
    // The change is applied before the stored value is checked, so a later argument in the same
    // list is parsed against the updated settings.
    change(entry.id, value);
    const std::string stored = servoprog::valueText(entry, servoprog::storedValue(entry, value));
    // The printed texts are compared, not the doubles, so a stored value that prints the same
    // gives no note.
    if (stored == servoprog::valueText(entry, value)) return {};
    return std::string(entry.name) + "=" + std::string(text) + " is stored as " + stored;
}

// NAME and VALUE of a NAME=VALUE setting; `names` lists the settings for the
// message when it has no '='.
std::pair<std::string_view, std::string_view> split(std::string_view text, const std::string& names) {
    const auto equals = text.find('=');
    // Only the first '=' splits, so a value may itself contain '='.
    if (equals == std::string_view::npos)
        usage("'" + std::string(text) + "' is not a setting; write NAME=VALUE with NAME one of: " + names);
    return {text.substr(0, equals), text.substr(equals + 1)};
}

}  // namespace

void printSettings(std::ostream& out, const Settings& settings, SettingPage page) {
    const auto entries = servoprog::settingsOf(page);
    // The first pass finds the widest name and value so the columns line up with two blanks
    // between them.
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const Setting* entry : entries) {
        nameWidth = std::max(nameWidth, entry->name.size());
        valueWidth = std::max(valueWidth, valueText(settings, *entry).size());
    }
    for (const Setting* entry : entries) {
        out << std::left << std::setw(static_cast<int>(nameWidth + 2)) << entry->name
            << std::setw(static_cast<int>(valueWidth + 2)) << valueText(settings, *entry)
            << shownLine(settings, *entry);
        if (!servoprog::isEnabled(settings, entry->id)) out << " (disabled)";
        out << '\n';
    }
}

void printSettingsJson(std::ostream& out, const Settings& settings, SettingPage page) {
    out << '{';
    // Each value is valueText's output, written unquoted as JSON text, with a comma before every
    // entry but the first.
    const char* separator = "";
    for (const Setting* entry : servoprog::settingsOf(page)) {
        out << separator << '"' << entry->name << "\":" << valueText(settings, *entry);
        separator = ",";
    }
    out << "}\n";
}

std::vector<std::string> applySettings(const Settings& current, SettingPage page,
                                       const std::vector<std::string>& given, const SettingChange& change) {
    std::vector<std::string> notes;
    for (const std::string& text : given) {
        // split throws before any lookup when the argument has no '='.
        const auto [name, value] = split(text, namesOf(page));
        const Setting* found = servoprog::findSetting(page, name);
        if (found == nullptr) usage("unknown setting '" + std::string(name) + "'; the settings are: " + namesOf(page));
        // A usage error ends the loop with the earlier changes already made through change.
        if (std::string note = applyOne(current, *found, value, change); !note.empty()) notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<std::string> applySettings(Settings& settings, SettingPage page, const std::vector<std::string>& given) {
    // current is bound to this same settings object, so each reassignment by withChange is what
    // the next argument is checked against.
    return applySettings(settings, page, given, [&settings](servoprog::SettingId id, double value) {
        settings = servoprog::withChange(settings, id, value);
    });
}

void checkSettings(const std::vector<std::string>& settings) {
    const std::string names = "family A: " + namesOf(SettingPage::FamilyA) + "; family B: " + namesOf(SettingPage::FamilyB);
    for (const std::string& text : settings) {
        const auto [name, value] = split(text, names);
        const Setting* inA = servoprog::findSetting(SettingPage::FamilyA, name);
        const Setting* inB = servoprog::findSetting(SettingPage::FamilyB, name);
        if (inA == nullptr && inB == nullptr)
            usage("unknown setting '" + std::string(name) + "'; the settings are " + names);
        // A name both families have is good when either takes the value;
        // the servo's family decides after the read.
        if (inB != nullptr) {
            // Family B is tried first; its error is rethrown only when A lacks the name, otherwise
            // A's parse decides and gives the message. For example, pwm=300 fails in B and then in
            // A, which reports A's range.
            try {
                parseValue(*inB, value);
                continue;
            } catch (const CommandFailure&) {
                if (inA == nullptr) throw;
            }
        }
        parseValue(*inA, value);
    }
}

namespace {

// A bar of at most this many positions offers each of them.
constexpr int kPositionsOffered = 10;

void addValueWords(const Setting* entry, std::vector<std::string>& words) {
    if (entry == nullptr) return;
    switch (entry->kind) {
    case SettingKind::Flag:
        words.insert(words.end(), {"true", "false"});
        return;
    case SettingKind::Range:
    case SettingKind::Choice:
        break;
    case SettingKind::LevelTime:
    case SettingKind::LevelPower:
        return;
    }
    // A bar with eleven or more positions and no words offers nothing: 0..255 is skipped while
    // 0..3 lists all four.
    if (last(*entry) - first(*entry) >= kPositionsOffered && entry->words.empty()) return;
    for (int v = first(*entry); v <= last(*entry); ++v) {
        words.push_back(std::to_string(v));
        if (entry->words.empty()) continue;
        std::string word(entry->words[static_cast<std::size_t>(v)]);
        // Blanks become '_' so the word completes as one shell word, which folded reads back as a
        // blank.
        std::replace(word.begin(), word.end(), ' ', '_');
        words.push_back(word);
    }
}

}  // namespace

std::vector<std::string> settingValueWords(const std::string& name) {
    std::vector<std::string> words;
    addValueWords(servoprog::findSetting(SettingPage::FamilyA, name), words);
    addValueWords(servoprog::findSetting(SettingPage::FamilyB, name), words);
    // Sorting and unique merge the words of a name both families have, such as pwm's.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::string settingNames(SettingPage page) { return namesOf(page); }

}  // namespace servoctl
