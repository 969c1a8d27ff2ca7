#pragma once
// A one-line text entry: takes focus when pressed, receives typed text from the event system
// (or set directly), shows a placeholder while empty.
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class InputField : public Selectable {
 public:
  const char* TypeName() const override { return "InputField"; }

  enum class ContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3, EmailAddress = 4, Password = 5 };

  const std::string& Text() const { return text_; }
  // Filtered by the content type and cut to the character limit; raises onValueChanged on change.
  void SetText(const std::string& text);
  // Authored text, checked against the limit and content type when the field wakes.
  void AuthorText(const std::string& text) { text_ = text; }
  // Appends typed text (UTF-8) the same way.
  void Type(const std::string& typed);
  // Removes the last character.
  void Backspace();

  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  // Ends editing: raises onEndEdit with the text when the field had focus.
  void DeactivateInputField();

  int CharacterLimit() const { return characterLimit; }
  void SetCharacterLimit(int limit);

  void OnPointerClick(glm::vec2 screenPoint) override;
  void Awake() override;
  void OnDisable() override;

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  Ref<Label> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // 0 = no limit (counted in characters, not bytes)
  ContentType contentType = ContentType::Standard;

 private:
  std::string Filter(const std::string& candidate) const;
  void Refresh();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine::ui
