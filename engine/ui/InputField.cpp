/*
 * Holds one line of text that passes through Filter on its way in, and mirrors it to the label and
 * placeholder. Type and Backspace build a new string and hand it to SetText, which filters,
 * refreshes and raises the change event. Focus lives both in this field's flag and in the event
 * system's reference, which the activate and deactivate methods change together.
 */
#include "engine/ui/InputField.h"

#include <cctype>

#include "engine/ui/EventSystem.h"

namespace engine::ui {

namespace {

// Byte length of the UTF-8 sequence starting with `lead` (1 for stray bytes).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool Allowed(InputField::ContentType type, const std::string& kept, const std::string& ch) {
  // Multi-byte characters pass only for standard and password fields; the other types accept
  // single bytes alone.
  if (ch.size() != 1) return type == InputField::ContentType::Standard || type == InputField::ContentType::Password;
  unsigned char c = static_cast<unsigned char>(ch[0]);
  if (c == '\n' || c == '\r') return false;  // one line only
  switch (type) {
    case InputField::ContentType::IntegerNumber:
      return std::isdigit(c) || (c == '-' && kept.empty());
    case InputField::ContentType::DecimalNumber:
      // `kept` is the text accepted so far, so a minus counts only at the front and a second point
      // is dropped: "-1.2.3" becomes "-1.23".
      return std::isdigit(c) || (c == '-' && kept.empty()) || (c == '.' && kept.find('.') == std::string::npos);
    case InputField::ContentType::Alphanumeric:
      return std::isalnum(c);
    case InputField::ContentType::EmailAddress:
      return std::isalnum(c) || std::string_view("!#$%&'*+-/=?^_`{|}~.@").find(static_cast<char>(c)) != std::string_view::npos;
    default:
      return std::isprint(c) || c == '\t';
  }
}

}  // namespace

std::string InputField::Filter(const std::string& candidate) const {
  std::string out;
  int count = 0;
  for (std::size_t i = 0; i < candidate.size();) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(candidate[i]));
    if (i + n > candidate.size()) break;  // cut-off sequence at the end
    std::string ch = candidate.substr(i, n);
    i += n;
    // Rejected characters are skipped before the limit is tested, so they use none of it: "a1b2c3"
    // in an integer field with limit 3 gives "123".
    if (!Allowed(contentType, out, ch)) continue;
    if (characterLimit > 0 && count >= characterLimit) break;
    out += ch;
    ++count;
  }
  return out;
}

void InputField::SetText(const std::string& text) {
  std::string filtered = Filter(text);
  if (filtered == text_) {
    // The stored text is unchanged, so no event is raised, but the label and placeholder are still
    // brought up to date.
    Refresh();
    return;
  }
  text_ = std::move(filtered);
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::Type(const std::string& typed) { SetText(text_ + typed); }

void InputField::Backspace() {
  if (text_.empty()) return;
  // Steps back over continuation bytes to the lead byte, so a whole character goes. For bytes 61
  // C3 A9, `at` moves from 2 to 1 and only 61 remains.
  std::size_t at = text_.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
  SetText(text_.substr(0, at));
}

void InputField::SetCharacterLimit(int limit) {
  characterLimit = limit < 0 ? 0 : limit;
  // Filters the current text again, so lowering the limit can shorten it and raise onValueChanged.
  SetText(text_);
}

void InputField::ActivateInputField() {
  if (focused_) return;
  // The previous field's end-edit callback runs before this field takes focus.
  if (InputField* other = EventSystem::Focused(); other && other != this) other->DeactivateInputField();
  focused_ = true;
  EventSystem::SetFocused(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the callback runs, so a callback that deactivates the field again returns at
  // once and the event is raised once.
  focused_ = false;
  if (EventSystem::Focused() == this) EventSystem::SetFocused(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(glm::vec2) { ActivateInputField(); }

void InputField::Awake() {
  Selectable::Awake();
  // Assigned directly, not through SetText, so waking raises no change event.
  text_ = Filter(text_);
  Refresh();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::Refresh() {
  if (Label* label = textComponent.Get()) {
    if (contentType == ContentType::Password) {
      std::size_t chars = 0;
      // Counts the bytes that start a character, giving one star per character, not per byte.
      for (unsigned char c : text_) chars += (c & 0xC0) != 0x80;
      label->SetText(std::string(chars, '*'));
    } else {
      label->SetText(text_);
    }
  }
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

}  // namespace engine::ui
