// Every user-visible text of the program, in one place, as UTF-8: the title
// that is the same in every language, and one table per language (Japanese
// and English) of the texts the user reads. The Windows shell chooses the
// language once at start and converts the texts to UTF-16 for the wide API
// functions, so they show correctly whatever the system code page is.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rollimar::texts {

inline constexpr std::string_view kAppTitle = "ROLLIMAR Saver";

enum class Language { Japanese, English };

// The texts of one language. In a label "&" marks the accelerator letter,
// which is the same in every language. In a message "%1", "%2" and "%3"
// stand for its arguments (see Format); the word order is the language's.
struct TextTable {
  // Program entry.
  std::string_view passwordRefusal;
  std::string_view passwordRefusalCaption;
  std::string_view lastChanceCaption;
  // %1 the error's kind, %2 the module, %3 the error's message.
  std::string_view lastChance;

  // Wait notice shown while the texture is averaged.
  std::string_view waitMessage;

  // Options dialog.
  std::string_view optionCaption;
  std::string_view optionGroup;
  std::string_view optionWidthLabel;
  std::string_view optionFpsLabel;
  std::string_view optionFullScreen;
  std::string_view optionShowFps;
  std::string_view optionResample;
  std::string_view optionStopSample;
  std::string_view optionOk;
  std::string_view optionCancel;

  // Errors of the settings store, %1 the value's (or key's) name, and of a
  // number's text, %1 the text.
  std::string_view typeError;
  std::string_view fetchError;
  std::string_view keyCreateError;
  std::string_view writeError;
  std::string_view notAnInteger;
};

extern const TextTable kJapanese;
extern const TextTable kEnglish;

const TextTable& TextsFor(Language language);

// The language of a Windows UI language id (a LANGID): Japanese when its
// primary language is Japanese, English for every other.
Language LanguageOfUiLanguage(uint16_t langId);

// The language of the run: set once at start, before any window is made,
// and the same for every window after that; Japanese until it is set.
void ChooseLanguage(Language language);
Language ChosenLanguage();
// The chosen language's table.
const TextTable& Texts();

// `pattern` with each "%1" to "%9" replaced by that argument, taken as it
// stands (a "%" in an argument is not looked at again); "%" before anything
// else stays.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Messages with one argument in the chosen language.
std::string TypeErrorText(std::string_view valueName);
std::string FetchErrorText(std::string_view valueName);
std::string KeyCreateErrorText(std::string_view keyName);
std::string WriteErrorText(std::string_view valueName);
std::string NotAnIntegerText(std::string_view text);
// The track bars' values, the same in every language: 400x300, 35 FPS.
std::string WidthInspectText(int width, int height);
std::string FpsInspectText(int fps);

// The standard error box shows an error's message with a full stop appended.
std::string ErrorBoxText(std::string_view message);

// The last-chance box: the error's kind and the module it happened in, then
// the message with a full stop appended, on a line of its own.
std::string LastChanceText(std::string_view errorKind, std::string_view module, std::string_view message);

}  // namespace rollimar::texts
