// The texts of both languages: the Japanese ones exactly as they have always
// been, every text present in English too, the same accelerator letters, the
// same arguments in every message, and the rule that picks the language.
#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rollimar::texts {
namespace {

using Field = std::string_view TextTable::*;

// Pairs a member pointer with a printable name, so that one loop can read the same text from both
// kJapanese and kEnglish through `.*field` and a failure can say which text it was. The name is
// only printed, never compared.
struct Named {
  const char* name;
  Field field;
};

// The order counts: the two-language test collects one accelerator letter per entry and compares
// the result with "WSFPRT". A label added here needs its letter at the same place in that string,
// and exactly one '&' in each language.
const std::vector<Named> kLabels = {
    {"optionWidthLabel", &TextTable::optionWidthLabel}, {"optionFpsLabel", &TextTable::optionFpsLabel},
    {"optionFullScreen", &TextTable::optionFullScreen}, {"optionShowFps", &TextTable::optionShowFps},
    {"optionResample", &TextTable::optionResample},     {"optionStopSample", &TextTable::optionStopSample},
};

// Texts in this list must be non-empty, hold no '&' and use the same placeholders in both
// languages. A text that stands in neither list escapes the two-language loops, so a new member of
// TextTable has to be entered by hand.
const std::vector<Named> kOthers = {
    {"passwordRefusal", &TextTable::passwordRefusal},
    {"passwordRefusalCaption", &TextTable::passwordRefusalCaption},
    {"lastChanceCaption", &TextTable::lastChanceCaption},
    {"lastChance", &TextTable::lastChance},
    {"waitMessage", &TextTable::waitMessage},
    {"optionCaption", &TextTable::optionCaption},
    {"optionGroup", &TextTable::optionGroup},
    {"optionOk", &TextTable::optionOk},
    {"optionCancel", &TextTable::optionCancel},
    {"typeError", &TextTable::typeError},
    {"fetchError", &TextTable::fetchError},
    {"keyCreateError", &TextTable::keyCreateError},
    {"writeError", &TextTable::writeError},
    {"notAnInteger", &TextTable::notAnInteger},
};

// Chooses a language for one test and puts Japanese back afterwards.
class InLanguage {
 public:
  // The earlier language is not remembered. The destructor sets Japanese whatever was chosen
  // before, so an inner object inside an English one would leave Japanese behind for the rest of
  // the outer scope.
  explicit InLanguage(Language language) { ChooseLanguage(language); }
  ~InLanguage() { ChooseLanguage(Language::Japanese); }
  // A copy would run the destructor too and switch back to Japanese while the first object is
  // still in use.
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

TEST(Texts, JapaneseIsWhatTheProgramHasAlwaysShown) {
  // Has to come before Texts() and the message functions, which take no language argument and
  // answer in the one chosen last.
  const InLanguage japanese(Language::Japanese);
  const TextTable& ja = Texts();
  EXPECT_EQ(ja.passwordRefusal, "パスワードには対応していません。");
  EXPECT_EQ(ja.passwordRefusalCaption, "エラー");
  EXPECT_EQ(ja.lastChanceCaption, "アプリケーション エラー");
  EXPECT_EQ(ja.waitMessage, "テクスチャを補完しています...");
  EXPECT_EQ(ja.optionCaption, "設定");
  EXPECT_EQ(ja.optionGroup, "設定");
  EXPECT_EQ(ja.optionWidthLabel, "解像度(&W):");
  EXPECT_EQ(ja.optionFpsLabel, "描画速度(&S):");
  EXPECT_EQ(ja.optionFullScreen, "フルスクリーンで実行する(&F)");
  EXPECT_EQ(ja.optionShowFps, "FPSを表示する(&P)");
  EXPECT_EQ(ja.optionResample, "テクスチャを補完する(&R)");
  EXPECT_EQ(ja.optionStopSample, "見本の表示を停止する(&T)");
  EXPECT_EQ(ja.optionOk, "OK");
  EXPECT_EQ(ja.optionCancel, "キャンセル");
  EXPECT_EQ(TypeErrorText("FPS"), "'FPS' のデータ型が不正です");
  EXPECT_EQ(FetchErrorText("Resample"), "'Resample' の取得に失敗しました");
  EXPECT_EQ(KeyCreateErrorText("ROLLIMAR Saver"), "キー ROLLIMAR Saver の作成に失敗しました");
  EXPECT_EQ(WriteErrorText("ShowFPS"), "'ShowFPS' の設定に失敗しました");
  EXPECT_EQ(NotAnIntegerText("12a"), "'12a' は整数ではありません");
  // The last argument comes without a full stop; the one at the end belongs to the message text.
  // Japanese names the module before the exception and English the other way round, though the
  // call passes them in the same order.
  EXPECT_EQ(LastChanceText("SaverError", "ROLLIMAR.scr", "'' は整数ではありません"),
            "モジュール ROLLIMAR.scr で例外 SaverError が発生しました。\n'' は整数ではありません.");
}

TEST(Texts, EnglishMessagesReadAsSentences) {
  const InLanguage english(Language::English);
  EXPECT_EQ(TypeErrorText("FPS"), "'FPS' has a wrong data type");
  EXPECT_EQ(FetchErrorText("Resample"), "'Resample' could not be read");
  EXPECT_EQ(KeyCreateErrorText("ROLLIMAR Saver"), "The key ROLLIMAR Saver could not be created");
  EXPECT_EQ(WriteErrorText("ShowFPS"), "'ShowFPS' could not be written");
  EXPECT_EQ(NotAnIntegerText("12a"), "'12a' is not an integer");
  EXPECT_EQ(LastChanceText("SaverError", "ROLLIMAR.scr", "'' is not an integer"),
            "Exception SaverError in module ROLLIMAR.scr.\n'' is not an integer.");
  // What is not a sentence stays the same in both languages.
  EXPECT_EQ(WidthInspectText(400, 300), "400x300");
  EXPECT_EQ(FpsInspectText(35), "35 FPS");
}

// The placeholders a text uses, in the order they appear.
std::string Placeholders(std::string_view text) {
  std::string found;
  // Comparing i + 1 with the size keeps a '%' at the very end from being read past, and an empty
  // text never enters the loop. For "%2 before %1" the result is "21".
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%') found += text[i + 1];
  }
  return found;
}

TEST(Texts, BothLanguagesHaveEveryTextWithTheSameKeysAndArguments) {
  std::string accelerators;
  for (const auto& [name, field] : kLabels) {
    const std::string_view ja = kJapanese.*field;
    const std::string_view en = kEnglish.*field;
    for (std::string_view text : {ja, en}) {
      // These two are ASSERTs because the lines below index with find('&') + 1: a missing '&' or
      // one at the end of the text would make that index meaningless. A failure ends the whole
      // test, so later labels go unchecked.
      ASSERT_EQ(std::count(text.begin(), text.end(), '&'), 1) << name << ": " << text;
      ASSERT_LT(text.find('&') + 1, text.size()) << name;
    }
    const char jaKey = ja[ja.find('&') + 1];
    const char enKey = en[en.find('&') + 1];
    // The casts matter because toupper is undefined for negative values other than EOF, and a
    // UTF-8 byte can be negative as a plain char.
    EXPECT_EQ(std::toupper(static_cast<unsigned char>(jaKey)), std::toupper(static_cast<unsigned char>(enKey)))
        << name << ": " << ja << " / " << en;
    accelerators += static_cast<char>(std::toupper(static_cast<unsigned char>(jaKey)));
  }
  // Pins the letters themselves, not just their equality between languages. All six differ, so no
  // two labels share a key.
  EXPECT_EQ(accelerators, "WSFPRT");

  for (const auto& [name, field] : kOthers) {
    for (const TextTable* table : {&kJapanese, &kEnglish}) {
      const std::string_view text = table->*field;
      EXPECT_FALSE(text.empty()) << name;
      // Only the labels have accelerators; a box or a button has none.
      EXPECT_EQ(text.find('&'), std::string_view::npos) << name << ": " << text;
    }
    std::string ja = Placeholders(kJapanese.*field);
    std::string en = Placeholders(kEnglish.*field);
    // Sorted because word order may differ between the languages: "21" and "12" both become "12".
    // Repeats survive sorting, so a placeholder used twice in one language and once in the other
    // still fails.
    std::sort(ja.begin(), ja.end());
    std::sort(en.begin(), en.end());
    EXPECT_EQ(ja, en) << name << ": both languages take the same arguments";
  }
  EXPECT_EQ(Placeholders(kEnglish.lastChance), "123");
  EXPECT_EQ(Placeholders(kEnglish.typeError), "1");
}

TEST(Texts, JapaneseOnlyWhereTheUserInterfaceIsJapanese) {
  // The low ten bits of a language id name the language, the bits above them the region. 0x0411
  // and 0x0811 both leave 0x11, Japanese, while 0x0412 leaves 0x12 and gets English.
  const std::vector<std::pair<uint16_t, Language>> cases = {
      {0x0411, Language::Japanese},  // ja-JP
      {0x0011, Language::Japanese},  // Japanese without a region
      {0x0409, Language::English},   // en-US
      {0x0809, Language::English},   // en-GB
      {0x0407, Language::English},   // de-DE
      {0x0412, Language::English},   // ko-KR
      {0x0804, Language::English},   // zh-CN
      {0x0000, Language::English},   // neutral
      {0x0811, Language::Japanese},  // any region of Japanese
  };
  for (const auto& [langId, language] : cases) {
    EXPECT_EQ(LanguageOfUiLanguage(langId), language) << std::hex << langId;
  }
  // Compares addresses, so a copy of the table with equal texts would not pass.
  EXPECT_EQ(&TextsFor(Language::Japanese), &kJapanese);
  EXPECT_EQ(&TextsFor(Language::English), &kEnglish);
}

TEST(Texts, FormatPutsArgumentsInAsTheyStand) {
  EXPECT_EQ(Format("%2 before %1", {"one", "two"}), "two before one");
  // An argument that looks like a placeholder is not expanded again.
  EXPECT_EQ(Format("'%1' x", {"%1%2"}), "'%1%2' x");
  // A '%' counts as a placeholder only before a digit; before a blank, before a letter or at the
  // end it stays as it is.
  EXPECT_EQ(Format("100% %x %", {"a"}), "100% %x %");
  // A placeholder without a matching argument vanishes instead of staying in the text or failing.
  EXPECT_EQ(Format("[%3]", {"a"}), "[]");
  // UTF-8 bytes pass untouched on both sides.
  EXPECT_EQ(Format("キー %1 の", {"設定\xE3\x81"}), "キー 設定\xE3\x81 の");
}

}  // namespace
}  // namespace rollimar::texts
