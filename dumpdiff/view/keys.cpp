/*
 * Looks up a typed character or a named key in kKeyBindings, where the first match wins.
 */
#include "view/keys.h"

#include <cstring>

namespace dumpdiff {

Key KeyOfCharacter(char c) {
  // strchr also finds a string's closing NUL, so '\0' would give Key::down.
  if (c == '\0') return Key::none;
  for (const KeyBinding& binding : kKeyBindings) {
    if (std::strchr(binding.characters, c) != nullptr) return binding.key;
  }
  return Key::character;
}

Key KeyOfNamed(NamedKey named) {
  if (named == NamedKey::none) return Key::none;
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.named == named) return binding.key;
  }
  return Key::none;
}

}  // namespace dumpdiff
