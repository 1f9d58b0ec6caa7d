#pragma once
// The text of the name field on the world's leaderboard screen. It takes
// only what the game's light name check allows while typing (no control,
// invisible or blank characters, no leading or doubled space, no mark
// first or stacked past the limit, at most the longest name), so what is
// left to catch on saving is a name too short; the server's refusal of
// anything else is shown when it answers.

#include <string>

#include "core/display_name.h"
#include "runtime/input.h"

namespace app {

class NameField {
public:
    void set(const std::string& text) {
        text_.clear();
        insert(text);
    }
    void apply(const runtime::TextEdit& edit) {
        switch (edit.kind) {
            case runtime::TextEdit::Kind::insert:
                insert(edit.text);
                break;
            case runtime::TextEdit::Kind::erase_last:
                erase_last();
                break;
            case runtime::TextEdit::Kind::replace:
                set(edit.text);
                break;
        }
    }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] long length() const { return online::name_length(text_); }
    // The name to send: the text without a space at its end.
    [[nodiscard]] std::string name() const {
        std::string n = text_;
        while (!n.empty() && n.back() == ' ') n.pop_back();
        return n;
    }
    // Why name() cannot be saved, or "".
    [[nodiscard]] std::string problem() const { return online::display_name_problem(name()); }

private:
    void insert(const std::string& typed) {
        for (std::size_t i = 0; i < typed.size();) {
            const std::size_t start = i;
            const long cp = online::next_code_point(typed, i);
            if (cp < 0) {
                ++i;  // a broken byte: skipped
                continue;
            }
            if (online::invisible_code_point(cp)) continue;
            if (cp == ' ' && (text_.empty() || text_.back() == ' ')) continue;
            if (online::combining_mark(cp) && (text_.empty() || trailing_marks() >= online::kMaxMarksOnACharacter))
                continue;
            if (length() >= static_cast<long>(online::kMaxNameChars)) return;
            text_.append(typed, start, i - start);
        }
    }
    // The combining marks at the end of the text, on its last character.
    [[nodiscard]] int trailing_marks() const {
        int marks = 0;
        for (std::size_t i = 0; i < text_.size();) {
            const long cp = online::next_code_point(text_, i);
            if (cp < 0) break;
            marks = online::combining_mark(cp) ? marks + 1 : 0;
        }
        return marks;
    }
    void erase_last() {
        if (text_.empty()) return;
        std::size_t cut = text_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xc0) == 0x80) --cut;
        text_.erase(cut);
    }

    std::string text_;
};

}  // namespace app
