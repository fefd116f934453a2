// The language of the run, the choice of its table, and the messages that
// carry arguments, put together from their patterns. Plain substitution keeps
// the UTF-8 bytes of the arguments intact.
#include "texts.h"

#include <atomic>

namespace rollimar::texts {

namespace {

// Set by the program entry before any window exists; atomic, so that a
// thread of its own reading a text later is never a data race.
std::atomic<Language> chosen{Language::Japanese};

constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kLangJapanese = 0x11;

}  // namespace

const TextTable& TextsFor(Language language) { return language == Language::Japanese ? kJapanese : kEnglish; }

Language LanguageOfUiLanguage(uint16_t langId) {
  return (langId & kPrimaryLanguageMask) == kLangJapanese ? Language::Japanese : Language::English;
}

void ChooseLanguage(Language language) { chosen.store(language, std::memory_order_relaxed); }

Language ChosenLanguage() { return chosen.load(std::memory_order_relaxed); }

const TextTable& Texts() { return TextsFor(ChosenLanguage()); }

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string text;
  text.reserve(pattern.size() + 32);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (pattern[i] == '%' && next >= '1' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '1');
      if (index < arguments.size()) text += arguments.begin()[index];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

std::string TypeErrorText(std::string_view valueName) { return Format(Texts().typeError, {valueName}); }

std::string FetchErrorText(std::string_view valueName) { return Format(Texts().fetchError, {valueName}); }

std::string KeyCreateErrorText(std::string_view keyName) { return Format(Texts().keyCreateError, {keyName}); }

std::string WriteErrorText(std::string_view valueName) { return Format(Texts().writeError, {valueName}); }

std::string NotAnIntegerText(std::string_view text) { return Format(Texts().notAnInteger, {text}); }

std::string WidthInspectText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string FpsInspectText(int fps) { return std::to_string(fps) + " FPS"; }

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

std::string LastChanceText(std::string_view errorKind, std::string_view module, std::string_view message) {
  return Format(Texts().lastChance, {errorKind, module, message});
}

}  // namespace rollimar::texts
