/*
 * Converts shortcuts between text such as "Ctrl+Shift+F5" and a set of modifiers with one key.
 * Parsing takes several spellings in any case and any order of modifiers; writing uses one
 * spelling and one order, so "shift+ctrl+esc" comes back as "Control+Shift+Escape". Both
 * directions share kNamedKeys and work out letters, digits and function keys from their place in
 * the Key enumeration, so reordering that enumeration affects both.
 */
#include "shell/shortcut.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace shell {

namespace {

struct Name {
  std::string_view text;  // lower case
  Modifier modifier;
};

constexpr std::array kModifierNames{
    Name{"shift", Modifier::shift},
    Name{"control", Modifier::control},
    Name{"ctrl", Modifier::control},
    Name{"alt", Modifier::alt},
    Name{"option", Modifier::alt},
    Name{"super", Modifier::super},
    Name{"cmd", Modifier::super},
    Name{"command", Modifier::super},
    Name{"meta", Modifier::super},
    Name{"cmdorctrl", kCommandOrControl},
    Name{"commandorcontrol", kCommandOrControl},
};

struct KeyName {
  std::string_view text;  // canonical spelling; matched without regard to case
  Key key;
};

// Where a key has two spellings, key_text writes the first, so Enter has to stay ahead of Return
// and Escape ahead of Esc. Plus and Minus are words here; "+" itself could not be parsed, since it
// separates tokens.
constexpr std::array kNamedKeys{
    KeyName{"Space", Key::space},         KeyName{"Enter", Key::enter}, KeyName{"Return", Key::enter},
    KeyName{"Escape", Key::escape},       KeyName{"Esc", Key::escape},  KeyName{"Tab", Key::tab},
    KeyName{"Backspace", Key::backspace}, KeyName{"Plus", Key::plus},   KeyName{"Minus", Key::minus},
    KeyName{"Equal", Key::equal},         KeyName{"Left", Key::left},   KeyName{"Right", Key::right},
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For " Ctrl " the first kept index is 1 and the last is 4, so the length is 4 - 1 + 1 = 4.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The token must not be empty, since its first character is read unchecked; parse_accelerator
// rejects empty tokens beforehand.
std::optional<Key> key_named(std::string_view token) {
  if (token.size() == 1) {
    const auto c = static_cast<unsigned char>(token[0]);
    if (std::isalpha(c) != 0) {
      // "C" becomes 'c' - 'a' = 2, the third key counted from Key::a. The letters must therefore
      // be consecutive in the enumeration, as must the digits below.
      return static_cast<Key>(static_cast<int>(Key::a) + (std::tolower(c) - 'a'));
    }
    if (std::isdigit(c) != 0) return static_cast<Key>(static_cast<int>(Key::digit0) + (c - '0'));
    return std::nullopt;
  }
  for (const KeyName& named : kNamedKeys) {
    if (equals_ignoring_case(token, named.text)) return named.key;
  }
  // A lone "F" was already taken as the letter, so a second character exists here. Three
  // characters are enough for "F12" and keep the number small.
  if ((token[0] == 'f' || token[0] == 'F') && token.size() <= 3) {
    int number = 0;
    for (const char c : token.substr(1)) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // "F0" and "F05" fail on the leading zero and "F13" on the range; "F12" gives f1 + 11.
    if (token[1] != '0' && number >= 1 && number <= 12) {
      return static_cast<Key>(static_cast<int>(Key::f1) + number - 1);
    }
  }
  return std::nullopt;
}

std::string key_text(Key key) {
  // The tests below rely on the order of Key: letters from value zero, then digits, with the
  // function keys after all named keys.
  const auto index = static_cast<int>(key);
  // Braces would make these one-character strings two-element lists.
  if (key <= Key::z)
    return std::string(1, static_cast<char>('A' + index));  // NOLINT(modernize-return-braced-init-list)
  if (key <= Key::digit9) {
    return std::string(
        1, static_cast<char>('0' + index -
                             static_cast<int>(Key::digit0)));  // NOLINT(modernize-return-braced-init-list)
  }
  if (key >= Key::f1) return "F" + std::to_string(index - static_cast<int>(Key::f1) + 1);
  for (const KeyName& named : kNamedKeys) {
    if (named.key == key) return std::string(named.text);
  }
  // Reached only by a key that kNamedKeys lacks; to_accelerator would then give modifiers without
  // a key.
  return {};
}

}  // namespace

std::optional<Shortcut> parse_accelerator(std::string_view text) {
  Modifiers modifiers;
  std::optional<Key> key;
  std::string_view rest = text;
  while (true) {
    const auto plus = rest.find('+');
    const std::string_view token = trimmed(rest.substr(0, plus));
    // Catches empty text, a leading or trailing "+" and a doubled one, as in "Ctrl++".
    if (token.empty()) return std::nullopt;
    bool is_modifier = false;
    for (const Name& name : kModifierNames) {
      if (equals_ignoring_case(token, name.text)) {
        modifiers = modifiers | name.modifier;
        is_modifier = true;
        break;
      }
    }
    if (!is_modifier) {
      // Exactly one key, and it comes last.
      if (key || plus != std::string_view::npos) return std::nullopt;
      key = key_named(token);
      if (!key) return std::nullopt;
    }
    if (plus == std::string_view::npos) break;
    rest = rest.substr(plus + 1);
  }
  // Text made only of modifiers, such as "Ctrl+Alt", ends the loop without a key.
  if (!key) return std::nullopt;
  return Shortcut{modifiers, *key};
}

std::string to_accelerator(const Shortcut& shortcut) {
  static constexpr std::array<std::pair<Modifier, std::string_view>, 4> kOrder{{
      {Modifier::control, "Control+"},
      {Modifier::alt, "Alt+"},
      {Modifier::shift, "Shift+"},
      {Modifier::super, "Super+"},
  }};
  std::string text;
  // Each modifier is tested by itself, so the result does not depend on the order in which they
  // were added.
  for (const auto& [modifier, name] : kOrder) {
    if (shortcut.modifiers.has(modifier)) text += name;
  }
  return text + key_text(shortcut.key);
}

}  // namespace shell
